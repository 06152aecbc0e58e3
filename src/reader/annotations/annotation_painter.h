#pragma once

#include "annotations/annotation_rect.h"
#include "annotations/annotation_store.h"
#include "annotations/colour_text.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;
class QPainter;

namespace annot {

// Draws the stored annotations of one page over the page a view has just painted and writes
// every row back against the current page rectangle, so the rows always describe the last
// painting.
class AnnotationPainter {
public:
    struct Page {
        QString bookId;
        QString userId;
        int pageIndex = 0;
        AnnRect pageRect; // where the page is drawn now, in view pixels
    };
    struct Outcome {
        int highlightsDrawn = 0;
        int notesDrawn = 0;
        int rowsWritten = 0;
        // The font of the last note drawn: the canvas font the next note is measured in.
        std::optional<QFont> lastNoteFont;
        QColor lastNoteColor;
    };

    // `report` is called with a user text for each failure, once per kind of failure: a paint runs
    // again at every scroll, and a message at every repaint would trap the user.
    explicit AnnotationPainter(std::function<void(const QString&)> report = {});

    Outcome paint(QPainter& painter, Database& db, const Page& page);

    // A font whose character cell, internal leading included, is `cellHeight` pixels high.
    QFont cellFont(const QString& family, int styleBits, int cellHeight);

private:
    struct LaidOutText;
    // A note row with what drawing it needs, kept while its height stays the same.
    struct Note {
        CommentRow row;
        std::optional<TColor> color;
        int styleBits = 0;
        int height = -1;
        QFont font;
        std::shared_ptr<LaidOutText> laid;
    };
    // The rows of the page painted last, valid while the database reports no change since.
    struct PageRows {
        bool valid = false;
        const void* db = nullptr;
        QString bookId, userId;
        int pageIndex = 0;
        qint64 dataVersion = -1, schemaVersion = -1, ownChanges = -1;
        std::vector<RectangleRow> rects;
        std::vector<Note> notes;
    };

    // A box drawn elsewhere than its row says, to be written back.
    struct MovedBox {
        qint64 id;
        AnnRect box;
    };

    void fail(const QString& key, const QString& text);
    bool load(Database& db, const Page& page);
    void prepareNote(Note& note, int height);
    void drawHighlights(QPainter& p, const Page& page, Outcome& outcome, std::vector<MovedBox>& moved);
    void drawNotes(QPainter& p, const Page& page, Outcome& outcome, std::vector<MovedBox>& moved);
    // False when the database failed.
    bool storeMovedBoxes(Database& db, const Page& page, const std::vector<MovedBox>& rects,
                         const std::vector<MovedBox>& notes, Outcome& outcome);

    std::function<void(const QString&)> report_;
    QSet<QString> reported_;
    QHash<QString, qreal> cellRatio_; // cell height per pixel of em size, by family and style
    QHash<QString, QFont> fontCache_;
    PageRows rows_;
};

// A note is drawn and measured on one line: line breaks take the place of blanks.
QString oneLine(const QString& text);

// The failure texts the painting reports.
QString paintDatabaseFailureText();
QString paintColorFailureText(const QString& colorText);

} // namespace annot
