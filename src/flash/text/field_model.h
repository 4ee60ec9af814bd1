#pragma once
// A text field's definition (DefineEditText, or what scripts made of it) as the layout
// reads it: its default format, its text, its settings, and the bounds autoSize gives it.
#include "flash/movie/movie.h"
#include "flash/text/field_text.h"
#include "flash/text/text_layout.h"

namespace flash {

TextFormat DefaultFormatOf(const EditTextCharacter& field, const Movie& movie);
FormattedText FieldTextOf(const EditTextCharacter& field, const Movie& movie);
FieldSettings SettingsOf(const EditTextCharacter& field);
// The field's bounds: its own, or for an autosized field those that fit the laid-out
// text, kept in place at the left, centre or right (only the height when it wraps).
TwipsRect FieldBounds(const EditTextCharacter& field, const TextLayout& layout);

// The field laid out in its own bounds, and the bounds it ends with.
struct FieldLayout {
    TextLayout layout;
    TwipsRect bounds;
    FieldSettings settings;
};
FieldLayout LayOutField(const EditTextCharacter& field, const Movie& movie);

}  // namespace flash
