// The drawing operations of cabinets 1 to 5 (the painter's primitives are in CabPainter.cpp).
#include "ui/CabPainter.h"

#include "ui/CabinetColours.h"
#include "ui/SketchPaths.h"

namespace troxa::ui
{

void CabPainter::drawBeans (float, float) {}
void CabPainter::drawTroxaCar (float, float) {}
void CabPainter::drawGoat (float, float) {}
void CabPainter::drawRowboat (float, float) {}
void CabPainter::drawMegaphone (float, float) {}

} // namespace troxa::ui
