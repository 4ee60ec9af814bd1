/*
 * Raises every failure reported through RaiseGifError as a GIFException.
 */
#include "gif/gif_exception.h"

namespace gif {

void RaiseGifError(const std::string& message) { throw GIFException(message); }

}  // namespace gif
