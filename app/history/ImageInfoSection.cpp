/*
 * Shows the featured image's picture, parameter rows, prompt and negative prompt, each in its own
 * card. `sync` is the single place that updates them. It runs when the canvas's featured id
 * changes, when the current model's history changes and when the model is replaced. It returns
 * early when the picked generation equals the one shown, so unrelated history changes rebuild
 * nothing. `bindModel` moves the history connection to each new model, so only the current model
 * triggers updates.
 */
#include "ImageInfoSection.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ImageInfo.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/InfoRow.h"
#include "app/design/LocalImage.h"
#include "app/design/PanelSection.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// The featured picture at the card's full width, as tall as its proportions ask.
class InfoImage : public LocalImage {
public:
    // Height-for-width makes the layout ask `heightForWidth`, so the picture's card grows with the
    // panel's width.
    explicit InfoImage(QWidget* parent) : LocalImage(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAspectMode(Qt::KeepAspectRatio);
        setCornerRadius(8);
        // The tools panel stays hidden while another studio shows: its picture waits for it.
        setWaitsUntilShown(true);
        // Without a stored size, the height depends on the decoded picture, so the layout is asked
        // again once it has loaded.
        connect(this, &LocalImage::loaded, this, [this] { updateGeometry(); });
    }
    // The stored size; the decoded picture's when none was stored.
    void setPixelSize(QSize size) {
        m_size = size;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // A stored 1024×768 at width 240 gives 240 × 768 / 1024 = 180. The product is taken in 64 bits
    // so that large sizes do not overflow `int`. With neither size known, the tile is square.
    int heightForWidth(int w) const override {
        QSize size = m_size;
        if (size.width() <= 0 || size.height() <= 0) size = image().size();
        if (size.width() <= 0 || size.height() <= 0) return w;
        return qMax(1, int(qint64(w) * size.height() / size.width()));
    }
    // The hint uses a nominal width of 240 and the matching proportional height.
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }

private:
    QSize m_size;
};

// Plain text shows prompts containing `<` or `&` literally. Selection lets the user copy the
// prompt.
QLabel* textLabel(QWidget* parent, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(Typography::font(TextStyle::caption2));
    label->setCursor(Qt::IBeamCursor);
    Theme::setTextColor(label, color);
    return label;
}

}  // namespace

ImageInfoSection::ImageInfoSection(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("imageInfoSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_empty = new QLabel(QStringLiteral("Select an image"), this);
    m_empty->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_empty, DT::textDim);
    column->addWidget(m_empty);

    m_imageCard = new PanelSection(QStringLiteral("Image"), this);
    auto* image = new InfoImage(m_imageCard);
    m_image = image;
    m_imageCard->addContent(image);
    column->addWidget(m_imageCard);

    m_paramsCard = new PanelSection(QStringLiteral("Parameters"), this);
    // The rows live in their own widget so that `sync` can delete and rebuild them without
    // touching the card.
    m_rows = new QWidget(m_paramsCard);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(PanelSection::spacing);
    m_paramsCard->addContent(m_rows);
    column->addWidget(m_paramsCard);

    m_promptCard = new PanelSection(QStringLiteral("Prompt"), this);
    m_prompt = textLabel(m_promptCard, DT::text);
    m_prompt->setObjectName(QStringLiteral("promptText"));
    m_promptCard->addContent(m_prompt);
    m_load = new QToolButton(m_promptCard);
    m_load->setObjectName(QStringLiteral("loadSettings"));
    m_load->setText(QStringLiteral("Load settings"));
    m_load->setIcon(Icons::icon(QStringLiteral("arrow.down.doc"), 10, DT::blue, DT::text));
    m_load->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_load->setFont(Typography::font(TextStyle::caption2));
    m_load->setCursor(Qt::PointingHandCursor);
    m_load->setAutoRaise(true);
    m_load->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: "
                                         "transparent; padding: 0; }"
                                         "QToolButton:hover { color: %2; }")
                              .arg(DT::blue.name(), DT::text.name()));
    // The check guards against a click arriving when nothing is shown.
    connect(m_load, &QToolButton::clicked, this, [this] {
        if (m_shown) WindowActions::call(m_context.actions.loadSettings, *m_shown);
    });
    m_promptCard->addContent(m_load);
    column->addWidget(m_promptCard);

    m_negativeCard = new PanelSection(QStringLiteral("Negative"), this);
    m_negative = textLabel(m_negativeCard, DT::textDim);
    m_negative->setObjectName(QStringLiteral("negativeText"));
    m_negativeCard->addContent(m_negative);
    column->addWidget(m_negativeCard);

    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this,
            &ImageInfoSection::sync);
    // A new model means a different history. The connection is moved first, then the section is
    // refreshed against the new history.
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        sync();
    });
    bindModel();
    // If this were left as nullopt, a first `sync` with nothing featured would return at the
    // equality check and leave every card visible.
    m_shown = StoredGeneration{};  // so the first sync always lays out
    sync();
}

void ImageInfoSection::bindModel() {
    // The previous model's history signal stops reaching `sync`. Disconnecting an empty connection
    // on the first call does nothing.
    disconnect(m_historyConnection);
    m_historyConnection = connect(m_context.app.model().get(), &StudioModel::historyChanged, this,
                                  &ImageInfoSection::sync);
}

void ImageInfoSection::sync() {
    const auto item =
        featured::pick(m_context.model().history(), m_context.state.canvas().featuredID());
    // Whole generations are compared, so a history change that leaves the featured item identical
    // rebuilds nothing.
    if (item == m_shown) return;
    m_shown = item;
    m_empty->setVisible(!item);
    // The image and parameter cards depend only on there being an item. The prompt cards also
    // depend on their text, below.
    for (PanelSection* card : {m_imageCard, m_paramsCard}) card->setVisible(item.has_value());
    if (!item) {
        m_promptCard->hide();
        m_negativeCard->hide();
        // Clearing the path drops the previous picture, so it does not reappear when an image is
        // selected again.
        m_image->setPath(QString());
        return;
    }

    // The size is set before the path so that the card already has its final height while the
    // picture loads.
    static_cast<InfoImage*>(m_image)->setPixelSize(QSize(item->width, item->height));
    // Without a file location the path is empty and no picture is shown.
    m_image->setPath(m_context.model().imageURL(*item).value_or(QString()));

    // The rows are few and change with the image: made afresh.
    for (QWidget* old : m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
    for (const ImageInfo::Row& row : ImageInfo::rows(*item))
        m_rows->layout()->addWidget(new InfoRow(row.label, row.value, m_rows));

    // Hiding the prompt card also hides "Load settings", which is inside it.
    m_promptCard->setVisible(!item->prompt.isEmpty());
    m_prompt->setText(item->prompt);
    // An absent negative prompt and an empty one are treated alike: the card is hidden.
    const QString negative = item->negativePrompt.value_or(QString());
    m_negativeCard->setVisible(!negative.isEmpty());
    m_negative->setText(negative);
}

}  // namespace kelmora
