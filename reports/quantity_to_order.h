#pragma once
// The quantity to order for an item: what the restocking list prints in its
// NEED column and the inventory's export writes in its Need column.

#include "store/inventory_table.h"

// True when the item has less on hand than wanted, as stored.
bool needsRestocking(const InventoryRecord& item);

// want - have, taken exactly and rounded to the nearest whole number, a tie
// going to the even one; a whole number at its true value, however large.
double quantityToOrder(float want, float have);
