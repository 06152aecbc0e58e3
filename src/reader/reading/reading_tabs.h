#pragma once

#include <QString>

// What the reading report needs of the open tabs. GUI thread only.
class ReadingTabs {
public:
    virtual ~ReadingTabs() = default;

    // Open tabs, in tab order.
    virtual int tabCount() const = 0;
    // The active tab's index; -1 with no tab.
    virtual int activeIndex() const = 0;
    // BookId and ReadingId of the OpenBook of tab `index` (0 <= index < tabCount()).
    virtual QString bookIdAt(int index) const = 0;
    virtual QString readingIdAt(int index) const = 0;
    // Makes tab `index` the active tab and closes it through the normal close of the active tab,
    // so its last page is stored and its last page and annotations are sent. May run the event
    // loop (a message box), and may refuse while another close is in progress.
    virtual void closeTab(int index) = 0;
};
