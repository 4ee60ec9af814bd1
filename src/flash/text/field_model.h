#pragma once
// A text field's definition (DefineEditText, or what scripts made of it) and its content
// (the formatted text and the format new text takes) as the layout reads them: the
// default format, the text, the settings, and the bounds autoSize gives the field.
#include "flash/movie/movie.h"
#include "flash/text/field_text.h"
#include "flash/text/text_layout.h"

namespace flash {

// What a field shows once scripts set its text or formats: the text with its formats and
// the format text set later takes. Fields no script touched show their definition's text.
struct FieldContent {
    FormattedText text;
    TextFormat newFormat;
    uint32_t scroll = 0;  // the first line shown, from 0
    int32_t scrollH = 0;  // pixels the text is moved left by
    // The selected characters [selectionBegin, selectionEnd): highlighted while the field
    // has the focus, and greyed without it when it always shows its selection.
    uint32_t selectionBegin = 0, selectionEnd = 0;
    bool alwaysShowSelection = false;
    // The text was read as HTML: its HTML is given back even once the field is no HTML field.
    bool fromHtml = false;
};

TextFormat DefaultFormatOf(const EditTextCharacter& field, const Movie& movie);
// The definition's own text in its default format (HTML read when the field is HTML).
FieldContent InitialContentOf(const EditTextCharacter& field, const Movie& movie);
FieldSettings SettingsOf(const EditTextCharacter& field);
// The field's bounds: its own, or for an autosized field those that fit the laid-out
// text, kept in place at the left, centre or right (only the height when it wraps).
TwipsRect FieldBounds(const EditTextCharacter& field, const TextLayout& layout);

// The field laid out in the bounds it ends with.
struct FieldLayout {
    TextLayout layout;
    TwipsRect bounds;
    FieldSettings settings;
    size_t scroll = 0;  // the first line shown
    double scrollH = 0;  // pixels the text is moved left by, within what its width leaves
};
// How far a field's text can move left: what sticks out past its right gutter (none when
// it wraps); an input field a quarter of its width further.
double MaxScrollH(const FieldLayout& laid, bool wordWrap, bool input = false);
// content null: the definition's own text.
FieldLayout LayOutField(const EditTextCharacter& field, const FieldContent* content, const Movie& movie);

}  // namespace flash
