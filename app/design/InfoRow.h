#pragma once
// One labelled value of a details card: the label in the secondary colour on the left, the
// value on the right, right-aligned, on at most two lines of at most 190 pixels, cut in the
// middle with "…" when it needs more (a long model id keeps its start and its end).
//
//     column->addWidget(new InfoRow(u"Model"_qs, entry.modelID, this));

#include <QStringList>
#include <QWidget>

namespace kelmora {

class InfoRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxValueWidth = 190;
    static constexpr int maxLines = 2;

    InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString& value);

    // The value's lines as drawn at this row width.
    QStringList valueLines(int rowWidth) const;
    // The lines `text` takes in `width` pixels of `font`, at most `maxLines`, cut in the middle
    // when it needs more.
    static QStringList fitLines(const QString& text, const QFont& font, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int valueWidth(int rowWidth) const;

    QString m_label;
    QString m_value;
};

}  // namespace kelmora
