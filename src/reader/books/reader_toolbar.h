#pragma once

#include <QString>
#include <QWidget>

class ElidedLabel;
class ImageButton;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;
struct OpenBook;

// The reader area's title bar (Panel3: back, the book's title, full screen) and tool bar (Panel4:
// zoom, page, paging, the text-selection and annotation switches, word search, close). It shows
// the state it is given and reports what the user does; the pictures of the switch buttons are
// chosen here only, from the active tab's switches. Widgets keep the object names the reader's
// handlers are known by (comboZoom, edPage, btnSelect, ...).
class ReaderToolBar : public QObject {
    Q_OBJECT
public:
    explicit ReaderToolBar(QWidget* parent);

    QWidget* titleBar() const { return titleBar_; }
    QWidget* toolBar() const { return toolBar_; }

    // Brings the title, switch pictures, zoom choice and page box in line with the active tab's
    // book; nullptr when no tab is open (the pictures then no longer react to the mouse).
    void showBook(const OpenBook* active);
    // The switch pictures alone, after a switch changed.
    void showSwitches(const OpenBook* active);
    void showTitle(const QString& title);
    void showPage(const QString& text);
    void showZoom(int index);
    QString pageText() const;

Q_SIGNALS:
    void backClicked();
    void fullScreenClicked();
    void zoomChosen(int index);
    // The page box: a press in it (it empties itself first) and Enter with its text.
    void pageBoxPressed();
    void pageEntered(const QString& text);
    void previousPageClicked();
    void nextPageClicked();
    void selectClicked();
    void squareClicked();
    void textClicked();
    void viewClicked();
    void deleteAnnotationsClicked();
    // Enter in the search box or a click on the search button, with the box's text.
    void searchRequested(const QString& text);
    void closeBookClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Switch {
        ImageButton* button = nullptr;
        QString picture; // "select", "square", ...
        bool on = false;
    };
    void buildTitleBar(QWidget* parent);
    void buildToolBar(QWidget* parent);
    void addPageControls(QHBoxLayout* row);
    void addAnnotationButtons(QHBoxLayout* row);
    void addSearch(QHBoxLayout* row);
    void addHover(ImageButton* button, const QString& base);
    void addSwitch(Switch& s);
    void showSwitch(Switch& s, bool on);

    QWidget* titleBar_ = nullptr;
    QWidget* toolBar_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QLineEdit* page_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    ImageButton* delete_ = nullptr;
    Switch select_;
    Switch square_;
    Switch text_;
    Switch view_;
    bool hasBook_ = false;
};
