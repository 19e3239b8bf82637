/*
 * Both frame hooks run the same update, which reads the start object's position, casts a ray
 * straight down from it and writes the line's two points.
 */
#include "tutorial/TutLine.h"

#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/ui/LineRenderer2D.h"

using namespace platform;

void TutLine::OnEnabled()
{
    UpdateLine();
}

void TutLine::OnLateFrame()
{
    UpdateLine();
}

void TutLine::UpdateLine()
{
    LineRenderer2D* line = lineRenderer.Get();
    GameObject* start = posStart.Get();
    if (!line || !start) return;
    const Vec3 from = start->Position();
    line->SetPositionCount(2);
    line->SetPosition(0, from);
    RaycastHit2D hit = Physics2D::Raycast(Vec2{from.x, from.y}, Vec2{0.0f, -1.0f}, 100.0f, layermaskTarget);
    // If the ray misses and posMax is empty too, point 1 is not written this frame.
    if (hit)
        line->SetPosition(1, Vec3{hit.point.x, hit.point.y, 0.0f});
    else if (GameObject* end = posMax.Get())
        line->SetPosition(1, end->Position());
}
