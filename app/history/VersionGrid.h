#pragma once
// The version history of the selected project: the prompt search (from 7 images on), the
// pulsing tile while an image is being made, the empty and no-match texts, and the first 40
// images of the (searched) history under their day headings. A click puts an image on the
// canvas; a right-click opens the image menu.

#include <QMenu>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include "app/design/FrameHold.h"
#include "kit/GenerationStore.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class GridPlaceholder;
class HistorySearchField;
class ThumbnailGrid;

class VersionGrid : public QWidget {
    Q_OBJECT
public:
    VersionGrid(WindowContext& context, QWidget* parent);

    // The zone whose calendar days the headings follow (the system's by default).
    void setTimeZone(const QTimeZone& zone);
    // Ends the tiles' motion at once (tests, offscreen pictures).
    void settle();

    HistorySearchField* searchField() const { return m_search; }
    QWidget* placeholderRow() const { return m_placeholderRow; }
    GridPlaceholder* placeholder() const { return m_placeholder; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* noMatchLabel() const { return m_noMatch; }
    ThumbnailGrid* thumbnails() const { return m_thumbs; }
    // The image menu opened last, while it is open.
    QMenu* openMenu() const { return m_menu; }

private:
    void bindModel();
    void sync();
    void showAhead(const QList<StoredGeneration>& newest);
    void syncFeatured();
    void showMenu(const StoredGeneration& entry, const QPoint& globalPos);

    WindowContext& m_context;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QList<QMetaObject::Connection> m_modelConnections;
    qsizetype m_lastCount = -1;

    HistorySearchField* m_search;
    QWidget* m_placeholderRow;
    GridPlaceholder* m_placeholder;
    QLabel* m_empty;
    QLabel* m_noMatch;
    ThumbnailGrid* m_thumbs;
    QPointer<QMenu> m_menu;
    FrameHold m_frameHold{this};
};

}  // namespace kelmora
