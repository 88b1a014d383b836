// GameObjMgr: the object slots, start-up, drawing and updating of every game object (the
// definition readers are in game/Definitions.cpp, the effect list in game/Effects.cpp).
#include "game/GameObjMgr.h"

#include <GL/gl.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/Actor.h"
#include "game/Turret.h"

// The records start all zero through their own initialisers, every slot empty.
GameObjMgr::GameObjMgr() = default;

GameObjMgr::~GameObjMgr() = default;

bool GameObjMgr::Init()
{
    if (!ReadActors("actors/actors.txt"))
        return false;
    if (!ReadProjectiles("actors/projectiles.txt"))
        return false;

    Log("GameObjMgr is creating player\n");
    auto craft = std::make_unique<Actor>();
    Actor* craftActor = craft.get();
    objects[0] = std::move(craft);
    if (!craftActor->Init(actorDescs[0]))
        return false;
    player = craftActor;

    Log("GameObjMgr is creating satellite\n");
    auto satellite = std::make_unique<Actor>();
    Actor* satelliteActor = satellite.get();
    objects[1] = std::move(satellite);
    if (!satelliteActor->Init(actorDescs[1]))
        return false;

    if (!ReadTurrets("actors/turrent.txt"))
        return false;

    Log("GameObjMgr is adding gameobjs to physics world\n");
    AddToPhysics();
    return true;
}

Actor* GameObjMgr::Satellite() const
{
    // Slot 1 only ever holds the satellite, an Actor.
    return static_cast<Actor*>(objects[1].get());
}

GameObj* GameObjMgr::Slot(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return objects[slot].get();
}

void GameObjMgr::AddToPhysics()
{
    for (const auto& obj : objects) {
        if (obj)
            App.physicsMgr.AddObject(obj.get());
    }
    for (const auto& turret : turrets)
        App.physicsMgr.AddObject(turret.get());
}

void GameObjMgr::DrawAt(GameObj* obj, Emitter* weapon)
{
    if (btRigidBody* body = obj->Body()) {
        glPushMatrix();
        LoadBodyMatrix(*body);
        obj->Draw();
        glPopMatrix();
    }
    if (weapon)
        weapon->StepAndDraw();
}

void GameObjMgr::Draw()
{
    for (const auto& slot : objects) {
        GameObj* obj = slot.get();
        if (!obj)
            continue;
        if (obj->visible) {
            DrawAt(obj, WeaponOf(obj));
        } else if (obj == App.player) {
            // Hidden while the chase camera sits in it, or destroyed: its shots fly on.
            if (Emitter* weapon = WeaponOf(obj))
                weapon->StepAndDraw();
        }
    }
    // A destroyed turret's shots still in flight are neither advanced nor drawn any more.
    for (const auto& turret : turrets) {
        if (turret->visible)
            DrawAt(turret.get(), WeaponOf(turret.get()));
    }
    DrawEffects();
}

void GameObjMgr::Update()
{
    for (const auto& obj : objects) {
        if (obj)
            obj->Update();
    }
    for (const auto& turret : turrets)
        turret->Update();
}

Emitter* GameObjMgr::WeaponOf(GameObj* obj)
{
    if (auto* actor = dynamic_cast<Actor*>(obj))
        return &actor->weapon;
    if (auto* turret = dynamic_cast<Turret*>(obj))
        return &turret->weapon;
    return nullptr;
}

void GameObjMgr::AddTurret(std::unique_ptr<GameObj> turret)
{
    turrets.push_back(std::move(turret));
}

// A closed TURRENT block becomes a turret on the satellite; one that cannot be made fails the block.
bool GameObjMgr::MakeTurret(const TurretDesc& desc)
{
    auto turret = std::make_unique<Turret>();
    if (!turret->Init(desc, Satellite()))
        return false;   // it joins the satellite only as Init's last step, so nothing points at it
    AddTurret(std::move(turret));
    return true;
}
