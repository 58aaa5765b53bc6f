// The Dolphin extension: a KIO file-item action plug-in adding the plug-ins' items to Dolphin's
// menus of files, folders and a folder's background, through the menu service. Only the
// menu's first level is read before Dolphin shows its menu; submenus fill as the person points.
#include <KAbstractFileItemActionPlugin>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "dolphin_menu.h"
#include "menu_client.h"

namespace vantorel::dolphin {
namespace {

// Dolphin waits on the service this long at most, for the menu's first level.
constexpr int kWaitMs = 200;

hosts::MenuClient* Client() {
  static hosts::MenuClient* client = [] {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return static_cast<hosts::MenuClient*>(nullptr);
    auto* made = new hosts::MenuClient(bus, kWaitMs);
    g_object_unref(bus);
    made->StartService();  // ready by the first click
    return made;
  }();
  return client;
}

}  // namespace

class FileItemAction : public KAbstractFileItemActionPlugin {
  Q_OBJECT
 public:
  FileItemAction(QObject* parent, const QVariantList&) : KAbstractFileItemActionPlugin(parent) {
    Client();
  }

  QList<QAction*> actions(const KFileItemListProperties& items, QWidget* parentWidget) override {
    hosts::MenuClient* client = Client();
    if (!client) return {};
    std::vector<std::string> paths;
    for (const QUrl& url : items.urlList()) {
      // Only local items: the plug-in knows nothing of other places.
      if (!url.isLocalFile()) return {};
      paths.push_back(url.toLocalFile().toStdString());
    }
    hosts::MenuItem root;
    // The first level only (the plug-in's own item); its submenu is left to the importer.
    if (paths.empty() || !client->Open(paths, 0, 0, 64, &root) || root.children.empty()) return {};
    delete importer_;
    importer_ = new MenuImporter(client, QString::fromStdString(client->menuPath()), this);
    QMenu* menu = importer_->menu();
    // The importer reads the first level again on its own; Dolphin waits for it no longer than
    // the budget.
    QEventLoop wait;
    connect(importer_, &DBusMenuImporter::menuUpdated, &wait, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &wait, &QEventLoop::quit);
    QPointer<QMenu> guard(menu);
    importer_->updateMenu();
    if (menu->actions().isEmpty()) wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!guard) return {};
    QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) action->setParent(parentWidget);
    return actions;
  }

 private:
  QPointer<MenuImporter> importer_;
};

K_PLUGIN_CLASS_WITH_JSON(FileItemAction, "vantorel-dolphin.json")

}  // namespace vantorel::dolphin

#include "dolphin_plugin.moc"
