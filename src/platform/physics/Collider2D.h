// Collider shapes: circle, box and edge chain, with trigger flag, material and density.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

namespace detail
{
struct PhysicsShape;
}

// A shape on the nearest Rigidbody2D of its object or parents, or, with none, on a static body
// of its own that follows the object. Sizes and offsets are in the object's local units and
// are scaled by its lossy scale (a UI object gives canvas units). The object's layer decides
// what it collides with (Physics2D::IgnoreLayerCollision) and which query masks see it.
// Disabled, or on an inactive object, it touches nothing, gets no contacts and is not seen by
// queries; its contacts end (exit callbacks) when it goes. Size and offset changes take effect
// at once, scale and rectangle changes at the next step or query; both keep current contacts.
class Collider2D : public Component
{
public:
    enum class Shape
    {
        Circle,
        Box,
        Edge,
    };

    Collider2D(const Collider2D& other); // copies the settings, not the Box2D shape
    ~Collider2D() override;

    Shape GetShape() const { return m_shape; }

    // A trigger reports OnTriggerEnter/Exit instead of colliding.
    bool IsTrigger() const { return m_trigger; }
    void SetTrigger(bool on);
    const PhysicsMaterial2D& Material() const { return m_material; }
    void SetMaterial(const PhysicsMaterial2D& material);
    float Density() const { return m_density; } // kg/m², used by auto mass
    void SetDensity(float density);
    Vec2 Offset() const { return m_offset; } // local units
    void SetOffset(Vec2 offset);
    // Circle and box: take the size from the object's RectTransform (a circle's diameter is the
    // rectangle's smaller side) and centre on the rectangle, plus the offset. Followed as the
    // rectangle resizes.
    bool FitsRect() const { return m_fitRect; }
    void SetFitRect(bool on);

    // The body the shape is on: null when static or not attached yet.
    Rigidbody2D* AttachedRigidbody() const;
    // Touching as of the last step.
    bool IsTouching(const Collider2D& other) const;
    bool OverlapPoint(Vec2 worldPoint) const;

protected:
    explicit Collider2D(Shape shape);
    void MarkShapeDirty();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsSystem;

    Shape m_shape;
    bool m_trigger = false;
    bool m_fitRect = false;
    PhysicsMaterial2D m_material;
    float m_density = 1.0f;
    Vec2 m_offset;
    std::unique_ptr<detail::PhysicsShape> m_state;
};

class CircleCollider2D : public Collider2D
{
public:
    CircleCollider2D() : Collider2D(Shape::Circle) {}
    float Radius() const { return m_radius; } // local units
    void SetRadius(float radius);

private:
    float m_radius = 0.5f;
};

class BoxCollider2D : public Collider2D
{
public:
    BoxCollider2D() : Collider2D(Shape::Box) {}
    Vec2 Size() const { return m_size; } // local units
    void SetSize(Vec2 size);

private:
    Vec2 m_size{1.0f, 1.0f};
};

// Two-sided segments through the points (local units); fewer than two points make no shape.
class EdgeCollider2D : public Collider2D
{
public:
    EdgeCollider2D() : Collider2D(Shape::Edge) {}
    const std::vector<Vec2>& Points() const { return m_points; }
    void SetPoints(std::vector<Vec2> points);

private:
    std::vector<Vec2> m_points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
};

} // namespace platform
