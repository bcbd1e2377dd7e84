#include <win/prsht.h>
