#include "search/form_search.h"

FormSearch::FormSearch(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormSearch"));
}
