/*
 * Gives zlib result codes a readable text, a known code's name followed by its number in brackets
 * such as "data error (-3)", and turns a failed zlib call into the matching PNG error.
 */
#include "png/png_exceptions.h"

#include <zlib.h>

namespace png {

std::string ZlibErrorText(int code)
{
    const char* name = "";
    switch (code) {
    case Z_VERSION_ERROR: name = "incompatible version "; break;
    case Z_BUF_ERROR: name = "buffer error "; break;
    case Z_MEM_ERROR: name = "insufficient memory "; break;
    case Z_DATA_ERROR: name = "data error "; break;
    case Z_STREAM_ERROR: name = "stream error "; break;
    case Z_ERRNO: name = "file error "; break;
    case Z_STREAM_END: name = "stream end "; break;
    case Z_NEED_DICT: name = "need dictionary "; break;
    default: break;
    }
    std::string text(name);
    text += '(';
    text += std::to_string(code);
    text += ')';
    return text;
}

void RaiseZlibFailure(int code)
{
    // RaisePngError never returns, so a memory failure is reported only as the out-of-resources
    // error and never reaches the zlib error below.
    if (code == Z_MEM_ERROR)
        RaisePngError<EPNGOutMemory>();
    RaisePngError<EPNGZLIBError>(ZlibErrorText(code));
}

}  // namespace png
