#pragma once
// The social export's card of the tools panel's Tools tab: the four social formats as tiles
// (each exports the featured image in that size), "Export all sizes", and which brand logo goes
// into which corner. The exports wait, with the reason as the tiles' help, while a run or a
// settings-changing tool holds the busy gate. The tools panel frames it in a panel section
// titled title() with the info text info().

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "SmartCrop.h"

class QLabel;
class QPushButton;

namespace kelmora {

struct WindowContext;

// One format: its aspect drawn as a small frame, its name and its pixel size.
class SocialPresetTile : public QAbstractButton {
    Q_OBJECT
public:
    SocialPresetTile(const SmartCrop::Preset& preset, QWidget* parent = nullptr);
    const SmartCrop::Preset& preset() const { return m_preset; }
    // "Square", "1080×1080" from "Square · 1080×1080".
    QString name() const;
    QString sizeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    SmartCrop::Preset m_preset;
    bool m_hovered = false;
};

class SocialExportCard : public QWidget {
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("Export for social"); }
    static QString info() {
        return QStringLiteral(
            "Crops the selected image around its subject to ready-to-post sizes, with your "
            "brand logo in its corner, and adds each size to the gallery.");
    }

    SocialExportCard(WindowContext& context, QWidget* parent = nullptr);

    const QList<SocialPresetTile*>& tiles() const { return m_tiles; }
    QPushButton* allButton() const { return m_all; }
    QLabel* brandLabel() const { return m_brand; }

    // "Logo: logo.png · top right", or "No brand logo".
    static QString brandText(const QString& logoPath, const QString& corner);

private:
    void sync();

    WindowContext& m_context;
    QList<SocialPresetTile*> m_tiles;
    QPushButton* m_all;
    QLabel* m_brand;
};

}  // namespace kelmora
