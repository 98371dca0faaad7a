#pragma once
// The generation settings panel of the left column (the Settings choice): the title, the
// Basic / Advanced / All tabs, and a scrolling column of section cards — Model, Image Size,
// Sampler, Seed, the input image, LoRA, Steps, Number of Images and Text Guidance — of which
// the selected model and the tab decide which are shown (SettingsRules::visibleSections).
// Every control writes straight into the studio model or the window's state; hiding a section
// never changes its setting. The left-panel host lays it on glass.
//
//     registry.addLeftPanel(LeftPanel::config, [](WindowContext& c, QWidget* p) {
//         return new SettingsPanel(c, p);
//     });

#include <QHash>
#include <QWidget>

#include "SettingsRules.h"

class QScrollArea;

namespace kelmora {

struct WindowContext;
class GlassTabs;
class ImageSizeControl;
class InputImageSection;
class LoraList;
class ModelSection;
class NumberOfImagesChips;
class SamplerControl;
class SectionCard;
class SeedRow;
class SliderRow;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    SettingsPanel(WindowContext& context, QWidget* parent);

    GlassTabs* tabs() const { return m_tabs; }
    QScrollArea* scrollArea() const { return m_scroll; }
    SectionCard* card(SettingsSection section) const { return m_cards.value(section); }
    // The sections shown now, in panel order.
    QList<SettingsSection> shownSections() const;

    ModelSection* modelSection() const { return m_model; }
    ImageSizeControl* imageSize() const { return m_size; }
    SamplerControl* sampler() const { return m_sampler; }
    SeedRow* seedRow() const { return m_seed; }
    InputImageSection* inputImage() const { return m_input; }
    LoraList* loraList() const { return m_loras; }
    SliderRow* stepsRow() const { return m_steps; }
    NumberOfImagesChips* imageCount() const { return m_count; }
    SliderRow* guidanceRow() const { return m_guidance; }

private:
    SectionCard* addCard(SettingsSection section, QWidget* content);
    void refresh();

    WindowContext& m_context;
    GlassTabs* m_tabs;
    QScrollArea* m_scroll;
    QHash<SettingsSection, SectionCard*> m_cards;
    ModelSection* m_model;
    ImageSizeControl* m_size;
    SamplerControl* m_sampler;
    SeedRow* m_seed;
    InputImageSection* m_input;
    LoraList* m_loras;
    SliderRow* m_steps;
    NumberOfImagesChips* m_count;
    SliderRow* m_guidance;
};

}  // namespace kelmora
