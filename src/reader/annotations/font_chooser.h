#pragma once

#include "annotations/note_font.h"

#include <optional>

class QWidget;

namespace annot {

// The font dialog of the note window, behind a seam so tests can answer it.
class FontChooser {
public:
    virtual ~FontChooser() = default;
    // The font the user confirmed, or nothing when the dialog was cancelled.
    virtual std::optional<NoteFont> choose(const NoteFont& initial, QWidget* parent) = 0;
};

// Qt's font dialog with a colour choice beside it (family, size, style, underline, strike-out
// and colour, as the desktop's font dialogs offer).
class QtFontChooser : public FontChooser {
public:
    std::optional<NoteFont> choose(const NoteFont& initial, QWidget* parent) override;
};

} // namespace annot
