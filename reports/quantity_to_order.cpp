#include "reports/quantity_to_order.h"

#include <cmath>

bool needsRestocking(const InventoryRecord& item) { return item.have < item.want; }

// The double difference can be off only by a part too small to show in it;
// when that part sits on a tie it decides the side.
double quantityToOrder(float want, float have) {
  double a = want;
  double b = -static_cast<double>(have);
  double sum = a + b;
  double bPart = sum - a;
  double lost = (a - (sum - bPart)) + (b - bPart);  // exactly a + b - sum
  double whole = std::floor(sum);
  if (sum - whole != 0.5 || lost == 0) return std::nearbyint(sum);
  return lost > 0 ? whole + 1 : whole;
}
