#pragma once
// The rail's compact accent button for a waiting update: a refresh symbol over "Update" and
// the version. It is there exactly while the update state holds a pending version, growing in
// from its centre with a fade and shrinking away the same way. A click runs the update state's
// install action, which installs the update and relaunches; before the update framework has
// handed one over, a click does nothing and the pill stays.

#include <QAbstractButton>

class QVariantAnimation;

namespace kelmora {

class UpdaterState;

class UpdatePill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 14;

    UpdatePill(UpdaterState& updater, QWidget* parent);

    // Whether the pill belongs on the rail (a version is waiting), even while it is still
    // growing in or shrinking away.
    bool present() const { return m_present; }
    // How far it has grown in (0 to 1).
    qreal presence() const { return m_presence; }
    QString version() const;
    void settle();

    QSize sizeHint() const override;

signals:
    // The pill came or went; the rail lays itself out again.
    void presenceChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    UpdaterState& m_updater;
    // The version shown, kept while the pill shrinks away.
    QString m_version;
    bool m_present = false;
    qreal m_presence = 0;
    QVariantAnimation* m_grow;
};

}  // namespace kelmora
