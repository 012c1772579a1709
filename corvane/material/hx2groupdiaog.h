#pragma once

// The dialog that adds a local category ("添加分组") or renames one
// ("修改分组"). Saving writes the material file and announces the category;
// a name that is empty or taken is said in a toast and the dialog stays.

#include "categoryrules.h"

#include "uikit/framelessdialog.h"

#include <memory>
#include <optional>

namespace Ui {
class Hx2GroupDiaogClass;
}

class ConfigStore;

class Hx2GroupDiaog : public FramelessDialog {
    Q_OBJECT

public:
    // category is the one renamed, or null to add one.
    Hx2GroupDiaog(ConfigStore *store, const Hx2FileCategory *category, const QString &title,
                  QWidget *parent = nullptr);
    ~Hx2GroupDiaog() override;

    // Where the ids of new categories come from (tests force collisions).
    void setIdSource(CategoryRules::IdSource source) { ids = std::move(source); }

public Q_SLOTS:
    void save();

Q_SIGNALS:
    void addGroupAction(Hx2FileCategory category);

private:
    std::unique_ptr<Ui::Hx2GroupDiaogClass> ui;
    ConfigStore *store;
    std::optional<Hx2FileCategory> edited;
    CategoryRules::IdSource ids = CategoryRules::randomIds();
};
