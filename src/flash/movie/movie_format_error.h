#pragma once
// The error every reader of movie bytes raises on malformed or oversized data.
#include "platform/exceptions.h"

namespace flash {

class EMovieFormat : public platform::EReadError {
    using platform::EReadError::EReadError;
};

}  // namespace flash
