#include "search/form_search.h"

#include "annotations/colour_text.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "search/hit_excerpt.h"
#include "search/page_store.h"
#include "store/database.h"
#include "view/pdf_view.h"
#include "widgets/window_mover.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

// The title strip's colour as the window layout gives it: a number whose low byte is red.
constexpr annot::TColor kStripColor = 4009219;
constexpr int kHeaderHeight = 22;
constexpr int kRowHeight = 22;
constexpr int kShownCharacters = 400;
constexpr int kWholeTextRole = Qt::UserRole;

QFont segoe(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A white cross on the strip's colour; the window's only way to close.
QPixmap closePicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
    return pm;
}

// The grid's rows below the header: one per hit, then one empty row, as the list has always
// ended. A model of its own, so thousands of hits go in at once instead of item by item.
class HitsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHits(std::vector<pageindex::SearchHit> hits, const QString& searched = {}) {
        beginResetModel();
        hits_ = std::move(hits);
        searched_ = searched;
        excerpts_.assign(hits_.size(), std::nullopt);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(hits_.size()) + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if ((role != Qt::DisplayRole && role != kWholeTextRole) || !index.isValid() ||
            index.row() >= static_cast<int>(hits_.size()))
            return {};
        const pageindex::SearchHit& hit = hits_[static_cast<size_t>(index.row())];
        if (index.column() == 0)
            return QString::number(hit.page);
        // A cell shows a line's worth of its page around the word found (the start of a page is
        // often only its running header); laying out the whole page for every row shown would
        // make each paint of a long list slow.
        if (role == kWholeTextRole)
            return hit.text;
        // Made once a row: a paint or a size hint asks again and again.
        std::optional<QString>& excerpt = excerpts_[static_cast<size_t>(index.row())];
        if (!excerpt)
            excerpt = pageindex::hitExcerpt(hit.text, searched_, kShownCharacters);
        return *excerpt;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return section == 0 ? QStringLiteral("Hal.") : QStringLiteral("Text");
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    std::vector<pageindex::SearchHit> hits_;
    QString searched_;
    mutable std::vector<std::optional<QString>> excerpts_; // the rows' excerpts, as they are first shown
};

} // namespace

FormSearch::FormSearch(Prompts& prompts, Database& connection, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prompts_(&prompts), db_(&connection) {
    // Presses on the title strip, its label and the bare parts of the window move it.
    new WindowMover(this);
    build();
}

void FormSearch::build() {
    setObjectName(QStringLiteral("FormSearch"));
    setFixedSize(560, 397);

    titleStrip_ = new QWidget(this);
    titleStrip_->setObjectName(QStringLiteral("Panel1"));
    titleStrip_->setGeometry(0, 0, width(), 40);
    titleStrip_->setAutoFillBackground(true);
    QPalette strip = titleStrip_->palette();
    strip.setColor(QPalette::Window, annot::toQColor(kStripColor));
    titleStrip_->setPalette(strip);

    titleLabel_ = new QLabel(QStringLiteral("Hasil Pencarian Kata"), titleStrip_);
    titleLabel_->setObjectName(QStringLiteral("Label1"));
    titleLabel_->setFont(segoe(14));
    QPalette white = titleLabel_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    titleLabel_->setPalette(white);
    titleLabel_->move(16, 10);
    titleLabel_->adjustSize();

    eSearching = new QLineEdit(titleStrip_);
    eSearching->setObjectName(QStringLiteral("eSearching"));
    eSearching->setGeometry(160, 8, 297, 25);
    eSearching->setFont(segoe(13));
    connect(eSearching, &QLineEdit::returnPressed, this, [this] {
        if (!eSearching->text().isEmpty())
            executeSearch();
    });

    btnClose = new QToolButton(titleStrip_);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(523, 4, 32, 32);
    btnClose->setIcon(closePicture());
    btnClose->setIconSize(QSize(32, 32));
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(btnClose, &QToolButton::clicked, this, &FormSearch::btnCloseClick);

    sGrid = new QTableView(this);
    sGrid->setObjectName(QStringLiteral("sGrid"));
    sGrid->setGeometry(8, 46, 544, 343);
    hits_ = new HitsModel(sGrid);
    sGrid->setModel(hits_);
    sGrid->setFont(segoe(12));
    sGrid->horizontalHeader()->setFont(segoe(13, true));
    sGrid->horizontalHeader()->setFixedHeight(kHeaderHeight);
    sGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sGrid->horizontalHeader()->setHighlightSections(false);
    sGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sGrid->setColumnWidth(0, 67);
    sGrid->setColumnWidth(1, 474);
    sGrid->verticalHeader()->hide();
    sGrid->verticalHeader()->setMinimumSectionSize(1);
    sGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sGrid->setShowGrid(true);
    sGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    sGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    sGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sGrid->setWordWrap(false);
    sGrid->setTextElideMode(Qt::ElideNone);
    sGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Grid rows count the header as row 0; the table's rows start below it.
    connect(sGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { sGridDblClickCell(index.row() + 1, index.column()); });
}

int FormSearch::gridRowCount() const {
    return hits_->rowCount() + 1;
}

QString FormSearch::Cells(int column, int row) const {
    if (row == 0)
        return hits_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return hits_->index(row - 1, column).data(kWholeTextRole).toString();
}

void FormSearch::searchFromMain(const QString& bookId, const QString& text, view::PdfView* view) {
    if (text.isEmpty())
        return;
    bool isNumber = false;
    const qint64 id = bookId.toLongLong(&isNumber);
    if (!isNumber) {
        qCWarning(lcSearch) << "search ignored: book id" << bookId << "is not a number";
        return;
    }
    searchBookId_ = id;
    searchView_ = view;
    eSearching->setText(text);
    executeSearch();
    if (!isVisible())
        show();
    // A click on the page since the last search put the main window in front: each search brings
    // its list back on top, with the keyboard.
    raise();
    activateWindow();
}

void FormSearch::executeSearch() {
    auto* model = static_cast<HitsModel*>(hits_);
    const QString text = eSearching->text();
    try {
        model->setHits({});
        if (!db_)
            throw DbError(QStringLiteral("the search window has no database connection"));
        std::vector<pageindex::SearchHit> hits = pageindex::searchPages(*db_, text, searchBookId_);
        if (hits.empty()) {
            if (prompts_)
                prompts_->show(QStringLiteral("Tidak Ditemukan"), QStringLiteral("Hasil Pencarian"));
            return;
        }
        model->setHits(std::move(hits), text);
        // After its tab has closed the book can still be searched, but there is nothing to mark.
        if (searchView_)
            searchView_->HightlightText(text, false, true);
    } catch (const std::exception& e) {
        qCWarning(lcSearch) << "search for" << text << "in book" << searchBookId_ << "failed:" << e.what();
        if (prompts_)
            prompts_->show(QStringLiteral("[E042] - Kesalahan Dalam Pencarian Kata"),
                           QStringLiteral("Error"));
    }
}

void FormSearch::sGridDblClickCell(int row, int column) {
    (void)column; // any cell of a row shows its page
    if (row == 0 || !searchView_)
        return;
    bool isNumber = false;
    const int page = Cells(0, row).toInt(&isNumber);
    if (isNumber)
        searchView_->setPageIndex(page - 1);
}

void FormSearch::btnCloseClick() {
    hide();
}

void FormSearch::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the window as its close button does.
    if (event->key() == Qt::Key_Escape) {
        btnCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormSearch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    if (const QScreen* s = screen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}
