// Umbrella header of COM, automation and the server-side helpers.
#pragma once
#include <win/types.h>
#include <com/guid.h>
#include <com/errors.h>
#include <com/text.h>
#include <com/unknown.h>
#include <com/runtime.h>
#include <com/automation.h>
#include <com/typelib.h>
#include <com/connpt.h>
#include <com/categories.h>
#include <com/registrar.h>
#include <com/ptr.h>
#include <com/object.h>
#include <com/enumimpl.h>
#include <com/cpimpl.h>
#include <com/dispimpl.h>
