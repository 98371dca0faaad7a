#pragma once
// The image information of the tools panel's Info tab: the featured image, its parameters, its
// prompt (with "Load settings") and its negative prompt, each in a panel section card; "Select
// an image" while the history is empty. It follows the featured image.

#include <QWidget>
#include <optional>

#include "kit/GenerationStore.h"

class QLabel;
class QToolButton;

namespace kelmora {

struct WindowContext;
class PanelSection;
class LocalImage;

class ImageInfoSection : public QWidget {
    Q_OBJECT
public:
    ImageInfoSection(WindowContext& context, QWidget* parent);

    // What is described now.
    const std::optional<StoredGeneration>& shown() const { return m_shown; }

    QLabel* emptyLabel() const { return m_empty; }
    PanelSection* imageCard() const { return m_imageCard; }
    PanelSection* parametersCard() const { return m_paramsCard; }
    PanelSection* promptCard() const { return m_promptCard; }
    PanelSection* negativeCard() const { return m_negativeCard; }
    QLabel* promptText() const { return m_prompt; }
    QLabel* negativeText() const { return m_negative; }
    QToolButton* loadSettingsButton() const { return m_load; }
    LocalImage* image() const { return m_image; }

private:
    void bindModel();
    void sync();

    WindowContext& m_context;
    std::optional<StoredGeneration> m_shown;
    QMetaObject::Connection m_historyConnection;

    QLabel* m_empty;
    PanelSection* m_imageCard;
    LocalImage* m_image;
    PanelSection* m_paramsCard;
    QWidget* m_rows;
    PanelSection* m_promptCard;
    QLabel* m_prompt;
    QToolButton* m_load;
    PanelSection* m_negativeCard;
    QLabel* m_negative;
};

}  // namespace kelmora
