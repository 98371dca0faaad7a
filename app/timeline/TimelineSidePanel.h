#pragma once
// The editor's right-hand column, 200 points wide: the project summary (clips, titles,
// duration, frame rate, tracks), or, while a title is selected, that title's editor: its text,
// its place on the picture, its in and out, "Set in" / "Set out" at the playhead and
// "Delete title".

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace kelmora {

class GlassTabs;
class GrowingTextField;
class InfoRow;
class TimelineState;
class TimelineTextButton;

class TimelineSidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 200;
    TimelineSidePanel(TimelineState& state, QWidget* parent = nullptr);

    bool showsTitle() const;
    InfoRow* row(const QString& label) const;
    GrowingTextField* titleField() const { return m_text; }
    GlassTabs* positionTabs() const { return m_position; }
    TimelineTextButton* setInButton() const { return m_setIn; }
    TimelineTextButton* setOutButton() const { return m_setOut; }
    TimelineTextButton* deleteTitleButton() const { return m_delete; }

private:
    void refresh();

    TimelineState& m_state;
    QStackedLayout* m_pages;
    QWidget* m_summary;
    QWidget* m_title;
    GrowingTextField* m_text;
    GlassTabs* m_position;
    TimelineTextButton* m_setIn;
    TimelineTextButton* m_setOut;
    TimelineTextButton* m_delete;
};

}  // namespace kelmora
