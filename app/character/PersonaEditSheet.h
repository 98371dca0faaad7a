#pragma once
// The sheet in which a persona is created or edited: name and emoji, the face prompt, the
// negative prompt, the base model, a character LoRA and its weight, training a LoRA from a
// folder of face photos, the seed lock and a reference image. It edits a copy; only Save (and
// a finished training run, for the LoRA) hands anything back.
//
// The seed field is read only by Save: blanks and tabs trimmed, an optional sign and digits
// within 64 bits; anything else saves no locked seed.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "kit/Clock.h"
#include "kit/Persona.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelmora {

class EngineClient;
class PersonaTraining;
class TintSlider;
namespace character {
class SwitchToggle;
}

class PersonaEditSheet : public QDialog {
    Q_OBJECT

public:
    using SaveAction = std::function<void(const Persona&)>;
    // A finished training run: the persona's id and the LoRA to attach with its weight. The
    // studio sets them on the stored persona; true when it was stored.
    using AttachAction = std::function<bool(const QUuid&, const QString&, double)>;

    PersonaEditSheet(const Persona& persona, EngineClient& engine, std::shared_ptr<Clock> clock,
                     SaveAction onSave, AttachAction onAttach, QWidget* parent);

    // The warning under the LoRA picker for a persona LoRA the engine no longer lists.
    static inline const QString missingLoraText = QStringLiteral(
        "⚠︎ This LoRA is missing from the LoRA library — choose another one, or "
        "None, to generate.");

    const Persona& persona() const { return m_persona; }
    bool modelIgnoresNegative() const;

    // The Save button: applies the seed fields, hands the persona back and closes.
    void save();
    void pickReference();
    // What the reference row says of a chosen file that is no PNG or JPEG picture.
    static QString referenceRefusalText(const QString& path);
    void pickDataset();
    void trainLoRA();
    // A LoRA a training run attached to this persona in the store while the sheet is open (a run
    // started from an earlier sheet): the copy takes it, so Save keeps it.
    void takeAttachedLora(const QString& file, double weight);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* negativeField() const { return m_negative; }
    QComboBox* modelPicker() const { return m_model; }
    QComboBox* loraPicker() const { return m_lora; }
    QLabel* loraWarning() const { return m_loraWarning; }
    QLineEdit* seedField() const { return m_seedText; }
    character::SwitchToggle* seedSwitch() const { return m_seedLocked; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* trainButton() const { return m_train; }
    QLabel* trainMessage() const { return m_trainMsg; }

private:
    QWidget* buildForm();
    void sync();
    void syncLoras();

    Persona m_persona;
    EngineClient& m_engine;
    std::shared_ptr<Clock> m_clock;
    SaveAction m_onSave;
    AttachAction m_onAttach;
    QString m_trainDataset;
    // Why the last file chosen as the reference image was not taken; cleared by the next pick.
    std::optional<QString> m_referenceRefusal;
    bool m_trainBusy = false;
    std::optional<QString> m_trainMsgText;

    QLineEdit* m_emoji = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_face = nullptr;
    QLineEdit* m_negative = nullptr;
    QComboBox* m_model = nullptr;
    QComboBox* m_lora = nullptr;
    QWidget* m_weightRow = nullptr;
    TintSlider* m_weight = nullptr;
    QLabel* m_weightText = nullptr;
    QLabel* m_loraWarning = nullptr;
    QLabel* m_noLoras = nullptr;
    QLabel* m_datasetName = nullptr;
    QPushButton* m_datasetButton = nullptr;
    QPushButton* m_train = nullptr;
    QLabel* m_trainMsg = nullptr;
    character::SwitchToggle* m_seedLocked = nullptr;
    QWidget* m_seedRow = nullptr;
    QLineEdit* m_seedText = nullptr;
    QLabel* m_referenceName = nullptr;
    QPushButton* m_removeReference = nullptr;
    QPushButton* m_save = nullptr;
};

}  // namespace kelmora
