#pragma once

#include "forms.h"

class QAction;

namespace wsadnik {

struct PointKind;

namespace platform {
class DriveList;
class FileList;
class FolderList;
}  // namespace platform

// The file picker of one point kind: walk drives and folders, double-click a
// point file to convert it into the kind's batch file.
class Picker : public platform::Form {
    Q_OBJECT

public:
    struct Row {
        const char* control;
        platform::Place place;
    };
    static const Row kLayout[3];

    explicit Picker(const PointKind& kind);


    void Dir1_Change();
    void Drive1_Change();
    void File1_DblClick();
    void Zamknij_Click();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    const PointKind& m_kind;
    platform::DriveList* m_drive1;
    platform::FolderList* m_dir1;
    platform::FileList* m_file1;
    QAction* m_zamknij;
};

}  // namespace wsadnik
