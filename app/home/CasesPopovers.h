#pragma once
// What the cases gallery's popovers hold: a built-in case's kits (330 px), the featured cases
// (320 px) and "My Cases" (320 px: the saved cases with their delete buttons, "Save current setup
// as a case…", "Export…" and "Import…"). Each list only reports the user's choice; the gallery
// (CasesGallery) decides what it does.

#include <QList>
#include <QWidget>
#include <functional>

#include "CustomCase.h"
#include "StudioCases.h"

class QAbstractButton;
class QPushButton;

namespace kelmora {

class CaseRow;

// The kits of one built-in case, each marked "Ready" or with its download size.
class CaseKitList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 330;

    CaseKitList(const StudioCase& studioCase, const std::function<bool(const SetupKit&)>& ready,
                QWidget* parent = nullptr);

    QList<CaseRow*> rows() const;
    // Marks each row again (the engine's lists or the speed tiers changed).
    void refreshMarks(const std::function<bool(const SetupKit&)>& ready);

signals:
    void chosen(const kelmora::SetupKit& kit);

private:
    StudioCase m_case;
    QList<CaseRow*> m_rows;
};

// The featured cases of the remote feed.
class FeaturedCaseList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 320;

    explicit FeaturedCaseList(const QList<CustomCase>& cases, QWidget* parent = nullptr);
    QList<CaseRow*> rows() const { return m_rows; }

signals:
    void chosen(const kelmora::CustomCase& featured);

private:
    QList<CaseRow*> m_rows;
};

// The user's saved cases and what can be done with them.
class MyCasesList : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 320;

    explicit MyCasesList(const QList<CustomCase>& cases, QWidget* parent = nullptr);

    QList<CaseRow*> rows() const { return m_rows; }
    QList<QPushButton*> deleteButtons() const { return m_deletes; }
    QAbstractButton* saveButton() const { return m_save; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* importButton() const { return m_import; }
    // The divider between the saved cases and the buttons (none while nothing is saved).
    QWidget* divider() const { return m_divider; }

signals:
    void chosen(const kelmora::CustomCase& saved);
    void deleteRequested(const QString& id);
    void saveRequested();
    void exportRequested();
    void importRequested();

private:
    QList<CaseRow*> m_rows;
    QList<QPushButton*> m_deletes;
    QWidget* m_divider = nullptr;
    QAbstractButton* m_save;
    QPushButton* m_export;
    QPushButton* m_import;
};

}  // namespace kelmora
