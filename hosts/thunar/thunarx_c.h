// thunarx's headers as C declarations: they carry no C++ linkage guards of their own.
#pragma once

#include <gtk/gtk.h>

extern "C" {
#include <thunarx/thunarx.h>
}
