#pragma once
// The product studio's screen: the control column (goals, product photo with its cut-out
// preview, scene, extra detail, model, variations, brand logo, ad text, Generate, the folder
// batch and the status lines) beside the results pane (a grid of the shots and kit images of
// this visit, each with "Ad kit", save and reveal). The work is ProductStudio's; the screen
// shows its state and hands it what the user does.

#include <QList>
#include <QWidget>

#include "FilePanels.h"
#include "ProductStudio.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace kelmora {

class AdaptiveGrid;
class ChoiceChip;
class CountStepper;
class GlassTabs;
class LazyGrid;
class PhyllotaxisSpinner;
class ProductPreview;
class ProductResultTile;
class ResultPicture;
class ResultsPane;
struct WindowContext;

class ProductStudioView : public QWidget {
    Q_OBJECT
public:
    ProductStudioView(WindowContext& context, QWidget* parent = nullptr);

    // What quitting asks while a run or a folder batch goes on.
    static inline const QString quitQuestionText =
        QStringLiteral("Product shots are still being made. Quit anyway?");

    ProductStudio& studio() { return *m_studio; }
    // The panels the screen asks with; tests answer them.
    FilePanels& panels() { return m_panels; }

    // The controls, for tests and the gallery.
    QScrollArea* controlsScroll() const { return m_controlsScroll; }
    const QList<ChoiceChip*>& goalCards() const { return m_goalCards; }
    QLabel* goalHint() const { return m_goalHint; }
    QPushButton* photoButton() const { return m_photoButton; }
    ProductPreview* preview() const { return m_preview; }
    QWidget* previewDone() const { return m_previewDone; }
    QLabel* noSubjectLine() const { return m_noSubject; }
    // Says the chosen file is not a picture (or is gone), in the no-subject line's place.
    QLabel* photoProblemLine() const { return m_photoProblem; }
    const QList<ChoiceChip*>& categoryChips() const { return m_categoryChips; }
    QList<ChoiceChip*> sceneChips() const;
    QPlainTextEdit* extraField() const { return m_extra; }
    QComboBox* modelMenu() const { return m_modelMenu; }
    QLabel* variationsHeader() const { return m_variationsHeader; }
    CountStepper* variationsStepper() const { return m_variations; }
    QPushButton* logoButton() const { return m_logoButton; }
    QPushButton* logoRemoveButton() const { return m_logoRemove; }
    QLabel* logoName() const { return m_logoName; }
    GlassTabs* cornerTabs() const { return m_cornerTabs; }
    QLineEdit* headlineField() const { return m_headline; }
    QLineEdit* subtextField() const { return m_subtext; }
    GlassTabs* bandTabs() const { return m_bandTabs; }
    QPushButton* generateButton() const { return m_generate; }
    QCheckBox* kitSwitch() const { return m_kitSwitch; }
    QPushButton* batchButton() const { return m_batch; }
    QLabel* offlineLine() const { return m_offline; }
    QLabel* statusLine() const { return m_status; }
    QLabel* errorLine() const { return m_error; }
    // The lines under the column (offline, status, error), always in view.
    QWidget* linesArea() const { return m_lines; }
    // The results pane.
    QWidget* emptyState() const { return m_empty; }
    ResultsPane* resultsPane() const { return m_resultsPane; }
    // The tiles made so far: those in and near view (the rest are made when scrolled to).
    QList<ProductResultTile*> tiles() const;

    // The Generate button's words for a state.
    static QString generateTitle(const ProductStudio::State& state);

private:
    QWidget* buildControls();
    QWidget* buildLines();
    QWidget* buildResults();
    void pickProduct();
    void pickLogo();
    void pickFolderAndBatch();
    void saveResult(const StoredGeneration& item);
    void sync();
    void syncScenes();
    void syncResults();

    WindowContext& m_context;
    ProductStudio* m_studio;
    FilePanels m_panels = FilePanels::system();

    QScrollArea* m_controlsScroll = nullptr;
    QList<ChoiceChip*> m_goalCards;
    QLabel* m_goalHint = nullptr;
    QPushButton* m_photoButton = nullptr;
    ProductPreview* m_preview = nullptr;
    QWidget* m_previewDone = nullptr;
    QLabel* m_noSubject = nullptr;
    QLabel* m_photoProblem = nullptr;
    QList<ChoiceChip*> m_categoryChips;
    AdaptiveGrid* m_sceneGrid = nullptr;
    QString m_sceneCategory;
    QPlainTextEdit* m_extra = nullptr;
    QComboBox* m_modelMenu = nullptr;
    QLabel* m_variationsHeader = nullptr;
    CountStepper* m_variations = nullptr;
    QPushButton* m_logoButton = nullptr;
    QPushButton* m_logoRemove = nullptr;
    QLabel* m_logoName = nullptr;
    GlassTabs* m_cornerTabs = nullptr;
    QLineEdit* m_headline = nullptr;
    QLineEdit* m_subtext = nullptr;
    GlassTabs* m_bandTabs = nullptr;
    QPushButton* m_generate = nullptr;
    PhyllotaxisSpinner* m_generateSpinner = nullptr;
    QCheckBox* m_kitSwitch = nullptr;
    QPushButton* m_batch = nullptr;
    QWidget* m_lines = nullptr;
    QLabel* m_offline = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_error = nullptr;

    ResultsPane* m_resultsPane = nullptr;
    QWidget* m_empty = nullptr;
    LazyGrid* m_results = nullptr;
};

// The cut-out preview: the checkerboard at half strength under the cut-out, fitted inside a
// 6-point inset, in a rounded frame.
class ProductPreview : public QWidget {
    Q_OBJECT
public:
    explicit ProductPreview(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_image;
};

// One result: its image (a spinner until it loads, and while it cannot) and its actions.
class ProductResultTile : public QWidget {
    Q_OBJECT
public:
    ProductResultTile(const StoredGeneration& item, const QString& path, QWidget* parent);

    // Every tile is as high: the image area, 6 points, the actions row.
    static constexpr int kActionsHeight = 24;
    static constexpr int kHeight = 190 + 6 + kActionsHeight;

    const StoredGeneration& item() const { return m_item; }
    QPushButton* adKitButton() const { return m_adKit; }
    QWidget* saveButton() const { return m_save; }
    QWidget* revealButton() const { return m_reveal; }
    bool showsImage() const;
    ResultPicture* picture() const { return m_image; }
    void setBusy(bool busy, bool branded);

    QSize sizeHint() const override;

signals:
    void adKit(const StoredGeneration& item);
    void save(const StoredGeneration& item);
    void reveal(const StoredGeneration& item);

private:
    StoredGeneration m_item;
    ResultPicture* m_image;
    PhyllotaxisSpinner* m_spinner;
    QPushButton* m_adKit;
    QWidget* m_save;
    QWidget* m_reveal;
};

}  // namespace kelmora
