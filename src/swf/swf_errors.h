#pragma once
// Exceptions raised by the movie-file code on top of the platform's stream errors.
#include "platform/exceptions.h"

namespace swf {

// A compressed movie body that zlib rejects.
class EZDecompressionError : public platform::Exception { using Exception::Exception; };
// A movie the sound extraction or the decompression refuses; the message is for the user.
class ESwfError : public platform::Exception { using Exception::Exception; };

}  // namespace swf
