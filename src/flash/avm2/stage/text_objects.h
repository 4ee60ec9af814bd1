#pragma once
// flash.text.TextFormat objects and the shared text model's format changes.
#include "flash/avm2/vm/machine.h"
#include "flash/text/field_text.h"
#include "flash/text/text_format.h"

namespace flash::avm2 {

// What a TextFormat object sets (raises TypeError #1034 for other objects).
TextFormatChange FormatChangeOf(Machine& m, const Value& format);
// A new TextFormat object setting what the change sets; the rest null.
Value FormatObjectOf(Machine& m, const TextFormatChange& change);
// The formats a StyleSheet's styles give the tags of HTML text.
HtmlStyles StylesOf(Machine& m, const Value& sheet);

}  // namespace flash::avm2
