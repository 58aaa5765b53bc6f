#include "dolphin_menu.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>

namespace vantorel::dolphin {
namespace {

// DBusMenu's label as Qt's: an underscore marks the mnemonic (Qt's &), two stand for one, and
// an ampersand of the text is written twice.
QString QtLabel(const std::string& label) {
  std::string text;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      text += "&&";
    } else if (label[i] != '_') {
      text += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      text += '_';
      ++i;
    } else {
      text += '&';
    }
  }
  return QString::fromStdString(text);
}

}  // namespace

uint32_t HeldModifiers() {
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  uint32_t bits = 0;
  if (held & (Qt::ControlModifier | Qt::MetaModifier)) bits |= hosts::kCommand;
  if (held & Qt::ShiftModifier) bits |= hosts::kShift;
  if (held & Qt::AltModifier) bits |= hosts::kOption;
  return bits;
}

ServiceMenu::ServiceMenu(hosts::MenuClient* client, hosts::Question question, std::string service,
                         std::string menu, QObject* parent)
    : QObject(parent),
      client_(client),
      question_(std::move(question)),
      service_(std::move(service)),
      menu_(std::move(menu)) {}

QList<QAction*> ServiceMenu::Actions(hosts::MenuClient* client, const hosts::Question& question,
                                     const hosts::MenuItem& root, QWidget* parent) {
  QList<QAction*> actions;
  if (root.children.empty()) return actions;
  // Lives as long as the actions do: the first one holds it.
  std::vector<hosts::Step> steps;
  ServiceMenu* menu = nullptr;
  for (size_t i = 0; i < root.children.size(); ++i) {
    steps.push_back({static_cast<uint32_t>(i + 1), hosts::PlainLabel(root.children[i].label)});
    if (!menu) {
      menu = new ServiceMenu(client, question, client->serviceName(), client->menuPath(), nullptr);
    }
    QAction* action = menu->ActionFor(root.children[i], steps, parent);
    if (!menu->parent()) menu->setParent(action);
    actions.append(action);
    steps.pop_back();
  }
  return actions;
}

QAction* ServiceMenu::ActionFor(const hosts::MenuItem& item, std::vector<hosts::Step>& steps,
                                QWidget* parent) {
  auto* action = new QAction(parent);
  if (item.separator) {
    action->setSeparator(true);
    return action;
  }
  action->setText(QtLabel(item.label));
  if (!item.tooltip.empty()) action->setToolTip(QString::fromStdString(item.tooltip));
  if (!item.iconFile.empty() && QFile::exists(QString::fromStdString(item.iconFile)))
    action->setIcon(QIcon(QString::fromStdString(item.iconFile)));
  action->setEnabled(item.enabled);
  if (!item.enabled) return action;
  if (item.submenu) {
    auto* submenu = new QMenu(parent);
    action->setMenu(submenu);
    QObject::connect(action, &QObject::destroyed, submenu, &QObject::deleteLater);
    int32_t id = item.id;
    std::vector<hosts::Step> path = steps;
    // Read the first time it shows; while the service does not answer (it is starting), a
    // dimmed row says so and the next showing asks again.
    bool filled = false;
    QPointer<QAction> unanswered;
    connect(submenu, &QMenu::aboutToShow, this,
            [this, submenu, id, path, filled, unanswered]() mutable {
              if (filled) return;
              delete unanswered;
              filled = Fill(submenu, id, path);
              if (!filled) {
                unanswered = submenu->addAction(tr("(The menu service did not answer)"));
                unanswered->setEnabled(false);
              }
            });
    // A folder can be chosen itself too: it comes again at the top of its submenu.
    if (item.choosable) {
      auto* self = new QAction(QtLabel(item.label), submenu);
      connect(self, &QAction::triggered, this,
              [this, path] { client_->Choose(question_, path, HeldModifiers()); });
      submenu->addAction(self);
      submenu->addSeparator();
    }
    return action;
  }
  std::vector<hosts::Step> path = steps;
  connect(action, &QAction::triggered, this,
          [this, path] { client_->Choose(question_, path, HeldModifiers()); });
  return action;
}

bool ServiceMenu::Fill(QMenu* menu, int32_t id, const std::vector<hosts::Step>& steps) {
  hosts::MenuItem item;
  // The menu's service may have quit since (idle): its question is asked again.
  bool read = client_->Expand(service_, menu_, id, &item);
  if (!read && client_->Expand(question_, steps, &item)) {
    read = true;
    service_ = client_->serviceName();
    menu_ = client_->menuPath();
  }
  if (!read) return false;
  std::vector<hosts::Step> path = steps;
  for (size_t i = 0; i < item.children.size(); ++i) {
    path.push_back({static_cast<uint32_t>(i + 1), hosts::PlainLabel(item.children[i].label)});
    menu->addAction(ActionFor(item.children[i], path, menu));
    path.pop_back();
  }
  return true;
}

}  // namespace vantorel::dolphin
