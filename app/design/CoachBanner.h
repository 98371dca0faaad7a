#pragma once
// A one-time tip that introduces a studio the first time the user opens it: icon, title and a
// short explanation in a soft accent card, with a close button. Dismissing it stores true under
// "coach_" + flag key in the settings, and from then on — in this run and every later one — a
// new banner for that key starts hidden and takes no space. Nothing ever shows it again.
//
//     layout->addWidget(new CoachBanner(CoachBanner::videoTip(), this));

#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace kelmora {

class CoachBanner : public QWidget {
    Q_OBJECT
public:
    struct Tip {
        QString flagKey;
        QString icon;  // symbol name
        QString title;
        QString message;
    };
    // The studios' own tips.
    static Tip audioTip();
    static Tip personaTip();
    static Tip videoTip();

    CoachBanner(const QString& flagKey, const QString& icon, const QString& title,
                const QString& message, QWidget* parent = nullptr);
    CoachBanner(const Tip& tip, QWidget* parent = nullptr);

    // "coach_" + flag key.
    static QString settingsKey(const QString& flagKey);
    static bool isDismissed(const QString& flagKey);

    QString flagKey() const { return m_flagKey; }
    // True once dismissed (also when it started dismissed).
    bool isTipHidden() const { return m_hidden; }

public slots:
    // What the close button does: remember the dismissal, then slide the banner away.
    void dismiss();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_flagKey;
    bool m_hidden;
    QVariantAnimation* m_collapse = nullptr;
};

}  // namespace kelmora
