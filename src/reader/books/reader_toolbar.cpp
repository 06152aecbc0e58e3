/*
 * Builds the reader's black title bar and grey tool bar as child widgets of the given parent, and
 * turns clicks, key presses and hover into the signals of ReaderToolBar. State flows the other way
 * through showBook, showSwitches, showTitle, showPage and showZoom. Each toggle button is a
 * Switch: the button, the base name of its pictures and whether it is on. Hover lambdas hold a
 * reference to that Switch, so its picture follows both the on state and the mouse. hasBook_, set
 * by showSwitches, decides whether the switches and the delete button react to the mouse at all.
 */
#include "books/reader_toolbar.h"

#include "records/open_book.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_button.h"
#include "widgets/icon_font.h"
#include "widgets/image_button.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Builds one 41-pixel bar; autofill is needed for the Window colour to be painted at all, and
// WindowText is white so text drawn with this palette is readable on the dark bars.
QWidget* bar(QWidget* parent, const QString& name, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(41);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    return w;
}

// A QLabel has its own palette, so the white text colour is set on the label itself.
QLabel* whiteLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

QFrame* separator(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFixedHeight(24);
    return f;
}

// Buttons with an empty hint get no tooltip at all (back, full screen, delete).
ImageButton* imageButton(const QString& name, const QString& picture, const QString& hint, QWidget* parent) {
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setPicture(picture);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Every picture name is a base plus "1" for the hovered or on state and "0" otherwise, e.g.
// ("close", true) gives "close1".
QString pictureName(const QString& base, bool one) {
    return base + (one ? QLatin1String("1") : QLatin1String("0"));
}

} // namespace

// The parent widget owns both bars and this object, so all of them go away with it; neither bar is
// put in a layout here, and callers place them through titleBar() and toolBar().
ReaderToolBar::ReaderToolBar(QWidget* parent) : QObject(parent) {
    buildTitleBar(parent);
    buildToolBar(parent);
}

void ReaderToolBar::buildTitleBar(QWidget* parent) {
    titleBar_ = bar(parent, QStringLiteral("Panel3"), Qt::black);
    auto* row = new QHBoxLayout(titleBar_);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = imageButton(QStringLiteral("btnBack"), QStringLiteral("prev0"), QString(), titleBar_);
    title_ = new ElidedLabel(titleBar_);
    title_->setObjectName(QStringLiteral("labelJudul"));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(pal);
    QFont titleFont(QStringLiteral("Segoe UI"));
    titleFont.setPixelSize(16);
    title_->setFont(titleFont);
    auto* fullScreen =
        imageButton(QStringLiteral("btnFullScreen"), QStringLiteral("fullscreen0"), QString(), titleBar_);
    row->addWidget(back);
    row->addSpacing(12);
    // Stretch factor 1 makes the title take all the room between the back and full-screen buttons.
    row->addWidget(title_, 1);
    row->addWidget(fullScreen);

    // These two buttons change picture on hover whether or not a book is open, unlike the switches
    // and the delete button.
    addHover(back, QStringLiteral("prev"));
    addHover(fullScreen, QStringLiteral("fullscreen"));
    connect(back, &ImageButton::clicked, this, &ReaderToolBar::backClicked);
    connect(fullScreen, &ImageButton::clicked, this, &ReaderToolBar::fullScreenClicked);
}

void ReaderToolBar::buildToolBar(QWidget* parent) {
    toolBar_ = bar(parent, QStringLiteral("Panel4"), QColor(0x66, 0x66, 0x66));
    auto* row = new QHBoxLayout(toolBar_);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    addPageControls(row);
    row->addWidget(separator(toolBar_));
    addAnnotationButtons(row);
    row->addWidget(separator(toolBar_));
    addSearch(row);
    // The stretch pushes the close button to the right end of the bar.
    row->addStretch(1);
    auto* close = imageButton(QStringLiteral("btnCloseBook"), QStringLiteral("close0"),
                              QStringLiteral("Tutup Buku"), toolBar_);
    row->addWidget(close);
    addHover(close, QStringLiteral("close"));
    connect(close, &ImageButton::clicked, this, &ReaderToolBar::closeBookClicked);
}

// The zoom choice, the page box with its arrows and the text selection switch.
void ReaderToolBar::addPageControls(QHBoxLayout* row) {
    row->addWidget(whiteLabel(QStringLiteral("Zoom Level"), toolBar_));
    // The four entries take indexes 0 to 3, and showZoom sets the same positions from the book's
    // ZoomIndex.
    zoom_ = new QComboBox(toolBar_);
    zoom_->setObjectName(QStringLiteral("comboZoom"));
    zoom_->addItems({QStringLiteral("Default"), QStringLiteral("Fit Width"), QStringLiteral("100"),
                     QStringLiteral("200")});
    zoom_->setCurrentIndex(0);
    row->addWidget(zoom_);
    // Only the user's pick changes the view; the program's own settings of the choice do not.
    connect(zoom_, &QComboBox::activated, this, &ReaderToolBar::zoomChosen);

    row->addSpacing(8);
    row->addWidget(whiteLabel(QStringLiteral("Page"), toolBar_));
    page_ = new QLineEdit(toolBar_);
    page_->setObjectName(QStringLiteral("edPage"));
    page_->setFixedWidth(47);
    page_->setAlignment(Qt::AlignCenter);
    page_->setFont(QFont(QStringLiteral("Segoe UI")));
    // The filter lets this object's eventFilter see the box's mouse presses and keys before the
    // line edit does.
    page_->installEventFilter(this);
    row->addWidget(page_);

    auto* previous = widgets::glyphButton(QStringLiteral("btnPrevPage"), u'\uF053', toolBar_);
    auto* next = widgets::glyphButton(QStringLiteral("btnNextPage"), u'\uF054', toolBar_);
    row->addWidget(previous);
    row->addWidget(next);
    connect(previous, &QToolButton::clicked, this, &ReaderToolBar::previousPageClicked);
    connect(next, &QToolButton::clicked, this, &ReaderToolBar::nextPageClicked);

    // The Switch is built in the member itself, with on left false, because addSwitch keeps a
    // reference to exactly this member.
    select_ = {imageButton(QStringLiteral("btnSelect"), QStringLiteral("select0"),
                           QStringLiteral("Allow Select Text"), toolBar_),
               QStringLiteral("select")};
    row->addWidget(select_.button);
    addSwitch(select_);
    connect(select_.button, &ImageButton::clicked, this, &ReaderToolBar::selectClicked);
}

void ReaderToolBar::addAnnotationButtons(QHBoxLayout* row) {
    square_ = {imageButton(QStringLiteral("btnSquare"), QStringLiteral("square0"),
                           QStringLiteral("Square Highlight"), toolBar_),
               QStringLiteral("square")};
    text_ = {imageButton(QStringLiteral("btnText"), QStringLiteral("text0"), QStringLiteral("Text Note"),
                         toolBar_),
             QStringLiteral("text")};
    view_ = {imageButton(QStringLiteral("btnView"), QStringLiteral("view0"), QStringLiteral("View Anotation"),
                         toolBar_),
             QStringLiteral("view")};
    // Delete is a plain button with no on state, so its hover lambdas below check hasBook_ only.
    delete_ = imageButton(QStringLiteral("btnHapusAnotasi"), QStringLiteral("hapus0"), QString(), toolBar_);
    // The loop runs over pointers to the members, so addSwitch binds its lambdas to the members
    // themselves and not to copies.
    for (Switch* s : {&square_, &text_, &view_}) {
        row->addWidget(s->button);
        addSwitch(*s);
    }
    row->addWidget(delete_);
    connect(square_.button, &ImageButton::clicked, this, &ReaderToolBar::squareClicked);
    connect(text_.button, &ImageButton::clicked, this, &ReaderToolBar::textClicked);
    connect(view_.button, &ImageButton::clicked, this, &ReaderToolBar::viewClicked);
    connect(delete_, &ImageButton::clicked, this, &ReaderToolBar::deleteAnnotationsClicked);
    // The delete button reacts to the mouse only while a book is open.
    connect(delete_, &ImageButton::mouseEntered, this, [this] {
        if (hasBook_)
            delete_->setPicture(QStringLiteral("hapus1"));
    });
    connect(delete_, &ImageButton::mouseLeft, this, [this] {
        if (hasBook_)
            delete_->setPicture(QStringLiteral("hapus0"));
    });
}

void ReaderToolBar::addSearch(QHBoxLayout* row) {
    searchText_ = new QLineEdit(toolBar_);
    searchText_->setObjectName(QStringLiteral("ePencarianKata"));
    searchText_->setFixedWidth(131);
    searchText_->setToolTip(QStringLiteral("Pencarian Kata"));
    searchText_->setPlaceholderText(QStringLiteral("Pencarian Kata"));
    searchText_->setFont(QFont(QStringLiteral("Segoe UI")));
    row->addWidget(searchText_);
    auto* search = imageButton(QStringLiteral("btnSearch"), QStringLiteral("search0"),
                               QStringLiteral("Searching"), toolBar_);
    row->addWidget(search);
    addHover(search, QStringLiteral("search"));
    // Enter in the box and a click on the button send the same signal with the box's current text,
    // even when that text is empty.
    connect(searchText_, &QLineEdit::returnPressed, this,
            [this] { Q_EMIT searchRequested(searchText_->text()); });
    connect(search, &ImageButton::clicked, this, [this] { Q_EMIT searchRequested(searchText_->text()); });
}

// The button is the context object, so both connections end with the button; base is captured by
// value and stays fixed per button.
void ReaderToolBar::addHover(ImageButton* button, const QString& base) {
    connect(button, &ImageButton::mouseEntered, button,
            [button, base] { button->setPicture(pictureName(base, true)); });
    connect(button, &ImageButton::mouseLeft, button,
            [button, base] { button->setPicture(pictureName(base, false)); });
}

// s is captured by reference, so it must outlive the connections; every caller passes a member of
// this object, which is also the context object.
void ReaderToolBar::addSwitch(Switch& s) {
    // A switched-on button keeps its "1" picture; with no book nothing changes.
    connect(s.button, &ImageButton::mouseEntered, this, [this, &s] {
        if (hasBook_ && !s.on)
            s.button->setPicture(pictureName(s.picture, true));
    });
    connect(s.button, &ImageButton::mouseLeft, this, [this, &s] {
        if (hasBook_ && !s.on)
            s.button->setPicture(pictureName(s.picture, false));
    });
}

// Sets on before the picture, so a hover that follows leaves an on switch at its "1" picture; off
// goes back to "0".
void ReaderToolBar::showSwitch(Switch& s, bool on) {
    s.on = on;
    s.button->setPicture(pictureName(s.picture, on));
}

// hasBook_ is updated before the early return, so nullptr stops the hover reactions while the
// pictures keep their last state.
void ReaderToolBar::showSwitches(const OpenBook* active) {
    hasBook_ = active != nullptr;
    if (!active)
        return;
    showSwitch(view_, active->ViewFlag);
    showSwitch(square_, active->SquareFlag);
    showSwitch(text_, active->TextFlag);
    showSwitch(select_, active->SelectFlag);
}

// With nullptr only the hover reactions change; the title, zoom choice and page box keep what they
// last showed.
void ReaderToolBar::showBook(const OpenBook* active) {
    showSwitches(active);
    if (!active)
        return;
    showTitle(active->Title);
    showZoom(active->ZoomIndex);
    // For example CurrentPage 5 and PageTotal 120 show as "5/120".
    showPage(QString::number(active->CurrentPage) + QLatin1Char('/') + QString::number(active->PageTotal));
}

void ReaderToolBar::showTitle(const QString& title) {
    title_->setFullText(title);
}

void ReaderToolBar::showPage(const QString& text) {
    page_->setText(text);
}

void ReaderToolBar::showZoom(int index) {
    // The blocker silences every signal of the combo box while the index is set, so a change made
    // by the program reaches no listener.
    const QSignalBlocker quiet(zoom_);
    zoom_->setCurrentIndex(index);
}

QString ReaderToolBar::pageText() const {
    return page_->text();
}

// A press empties the box and reports it but still lets the line edit handle the press; Return or
// Enter reports the text and is consumed, so the line edit never sees that key.
bool ReaderToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_) {
        if (event->type() == QEvent::MouseButtonPress) {
            page_->clear();
            Q_EMIT pageBoxPressed();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Key_Return is the main keyboard's key and Key_Enter the keypad's; both count.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Q_EMIT pageEntered(page_->text());
                return true;
            }
        }
    }
    // Every other event, and every event for other objects, goes on unfiltered.
    return QObject::eventFilter(watched, event);
}
