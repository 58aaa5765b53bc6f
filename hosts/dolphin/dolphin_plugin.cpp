// The Dolphin extension: a KIO file-item action plug-in adding the plug-ins' items to Dolphin's
// menus of files, folders and a folder's background, through the menu service. Only the
// menu's first level is read before Dolphin shows its menu; submenus fill as the person points.
#include <KAbstractFileItemActionPlugin>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <QFile>

#include "dolphin_menu.h"
#include "menu_client.h"

namespace vantorel::dolphin {
namespace {

hosts::MenuClient* Client() {
  static hosts::MenuClient* client = [] {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return static_cast<hosts::MenuClient*>(nullptr);
    auto* made = new hosts::MenuClient(bus);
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
    hosts::Question question;
    for (const QUrl& url : items.urlList()) {
      // Only local items: the plug-in knows nothing of other places.
      if (!url.isLocalFile()) return {};
      // Names as the disk holds them, which need not be UTF-8.
      question.paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    question.modifiers = HeldModifiers();
    hosts::MenuItem root;
    // The first level only (the plug-in's own item); submenus are read as they show.
    if (question.paths.empty() || !client->Open(question.paths, question.modifiers, 0, 64, &root))
      return {};
    return ServiceMenu::Actions(client, question, root, parentWidget);
  }
};

K_PLUGIN_CLASS_WITH_JSON(FileItemAction, "vantorel-dolphin.json")

}  // namespace vantorel::dolphin

#include "dolphin_plugin.moc"
