#pragma once
// flash.text.TextFormat objects and the shared text model's format changes.
#include "flash/avm2/vm/machine.h"
#include "flash/text/field_text.h"
#include "flash/text/text_format.h"

namespace flash::avm2 {

class DisplayObjectObject;

// What a TextFormat object sets (raises TypeError #1034 for other objects).
TextFormatChange FormatChangeOf(Machine& m, const Value& format);
// A new TextFormat object setting what the change sets; the rest null.
Value FormatObjectOf(Machine& m, const TextFormatChange& change);
// The formats a StyleSheet's styles give the tags of HTML text.
HtmlStyles StylesOf(Machine& m, const Value& sheet);
// The reference player fits an autosized field to its text only when something asks
// where the field is or how big (position, size, bounds) or draws it; until then the
// field keeps the bounds it was last fitted to, and a change of wrapping or of autoSize
// starts from those. Fits the object's bounds now when it is such a field.
void SettleFieldBounds(Machine& m, DisplayObjectObject* object);

}  // namespace flash::avm2
