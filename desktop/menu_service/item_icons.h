// Menu items' icons as the session bus carries them: a 16-pixel PNG, and the same PNG as a file
// for hosts whose menus take icons by path only.
#pragma once

#include <IconServices.h>

#include <map>
#include <string>
#include <vector>

namespace desktop::menu_service {

struct ItemIcon {
  std::vector<unsigned char> png;
  std::string file;  // empty when it could not be written
};

class ItemIcons {
 public:
  // `folder` receives the files, one per distinct image, named by their content.
  explicit ItemIcons(std::string folder) : folder_(std::move(folder)) {}
  ~ItemIcons();
  ItemIcons(const ItemIcons&) = delete;
  ItemIcons& operator=(const ItemIcons&) = delete;

  // The icon's image; nullptr when it has none. Kept per IconRef for the process's life (the
  // toolbox hands out one IconRef per kind of item, so there are few).
  const ItemIcon* Find(IconRef icon);

 private:
  std::string folder_;
  std::map<IconRef, ItemIcon> icons_;
};

}  // namespace desktop::menu_service
