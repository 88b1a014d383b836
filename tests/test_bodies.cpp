// Tests of the body recipe: the values every body gets, bodies built from the nodes of real 3DS files
// (written with lib3ds here), the convex hull of a mesh and the projectile's box body.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "game/BodyRecipe.h"
#include "physics/CollisionRecord.h"
#include "physics/PhysicsMgr.h"
#include "tests/support/BulletFixture.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"

namespace {

// Writes a 3DS file with lib3ds and reads it back the same way; the caller owns the result.
Lib3dsFile* WriteAndLoad(const TempDir& dir, const std::vector<TestMesh>& meshes, const std::vector<TestNode>& nodes)
{
    const std::string path = dir.File("model.3ds");
    if (!WriteMesh3ds(path, TestScene{{}, meshes, nodes}))
        return nullptr;
    return lib3ds_file_load(path.c_str());
}

// A camera node: the recipe gives it no body.
TestNode CameraNode(const std::string& name, int id, int parent)
{
    TestNode node{name, id, parent};
    node.camera = true;
    return node;
}

// Remembers the order in which the recipe built bodies for nodes.
class RecordingObj : public GameObj {
public:
    void BuildNodeBody(Lib3dsNode* node, Lib3dsMesh* mesh) override
    {
        GameObj::BuildNodeBody(node, mesh);
        built.push_back(node->node_id);
    }
    std::vector<int32_t> built;
};

bool SameVector(const btVector3& a, const btVector3& b, btScalar eps = btScalar(1e-5))
{
    return (a - b).length() <= eps;
}

// A body's inverse inertia about each of its axes is that of a solid box of `extent` and `mass`,
// with the box grown on every side by at most `grow` (the library pads a hull's box with its
// collision margin, a few hundredths of a unit): I = mass (b^2 + c^2) / 12 for the other two edges.
void ExpectBoxInertia(const btRigidBody* body, btScalar mass, const btVector3& extent, btScalar grow)
{
    for (int axis = 0; axis < 3; ++axis) {
        const btScalar b = extent[(axis + 1) % 3], c = extent[(axis + 2) % 3];
        const btScalar least = mass * (b * b + c * c) / 12;
        const btScalar most = mass * ((b + 2 * grow) * (b + 2 * grow) + (c + 2 * grow) * (c + 2 * grow)) / 12;
        const btScalar inverse = body->getInvInertiaDiagLocal()[axis];
        EXPECT_GE(inverse, 1 / most * btScalar(0.9999)) << "axis " << axis;
        EXPECT_LE(inverse, 1 / least * btScalar(1.0001)) << "axis " << axis;
    }
}

// One row per kind of body: what the recipe must give it.
struct RecipeRow {
    const char* name;
    bool projectile;
    float mass;
    bool kinematic;
    int category;
};

TEST(BodyRecipe, EveryBodyGetsTheRecipesValues)
{
    const RecipeRow rows[] = {
        {"satellite part, mass 2", false, 2.0f, false, 2},
        {"turret part, kinematic", false, 2.0f, true, 2},
        {"craft part, mass 7.5", false, 7.5f, false, 1},
        {"projectile", true, 0.0f, false, 4},
    };
    for (const RecipeRow& row : rows) {
        SCOPED_TRACE(row.name);
        GameObj obj;
        obj.mass = row.mass;
        obj.kinematic = row.kinematic;
        obj.category = row.category;
        obj.startPosition = btVector3(1, 2, 3);
        btRigidBody* body = nullptr;
        int nodeId = 0;
        if (row.projectile) {
            body = BuildProjectileBody(&obj);
            nodeId = -1;
        } else {
            btTransform start;
            start.setIdentity();
            nodeId = 7;
            TestMesh item = BoxMesh("part", {-1, -2, -3}, {1, 2, 3});
            Lib3dsMesh* mesh = NewMesh3ds(item);
            body = BuildBody(&obj, BuildMeshShape(mesh), start, obj.mass, obj.mass, nodeId, true);
            lib3ds_mesh_free(mesh);
        }
        ASSERT_NE(body, nullptr);

        const btScalar mass = row.projectile ? btScalar(5) : btScalar(row.mass);
        EXPECT_NEAR(body->getInvMass(), 1 / mass, 1e-6);
        // The projectile's inertia is a mass-1 box of edge 0.2; a part's, its hull's 2 x 4 x 6 box.
        if (row.projectile)
            ExpectBoxInertia(body, 1, btVector3(0.2f, 0.2f, 0.2f), 0);
        else
            ExpectBoxInertia(body, mass, btVector3(2, 4, 6), btScalar(0.15));
        EXPECT_EQ(body->getFriction(), 1.0);
        EXPECT_EQ(body->getRestitution(), 0.0);
        EXPECT_EQ(body->getLinearDamping(), 0.0);
        EXPECT_EQ(body->getAngularDamping(), 0.0);
        EXPECT_EQ(body->getAngularFactor(), btVector3(1, 1, 1));
        EXPECT_EQ(body->isKinematicObject(), row.kinematic);
        EXPECT_EQ(body->getActivationState(), row.projectile ? ACTIVE_TAG : DISABLE_DEACTIVATION);

        const CollisionRecord* record = static_cast<const CollisionRecord*>(body->getUserPointer());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->category, row.category);
        EXPECT_EQ(record->marker, 2);
        EXPECT_EQ(record->nodeId, nodeId);
        EXPECT_EQ(record->object, &obj);
        EXPECT_EQ(record->body, body);
        ReleaseBody(body);
    }
}

TEST(BodyRecipe, TheProjectileIsABoxOfHalfEdgeOneTenthWithTheInertiaOfMassOne)
{
    GameObj shot;
    shot.category = 4;
    shot.startPosition = btVector3(4, 5, 6);
    btRigidBody* body = BuildProjectileBody(&shot);
    const btBoxShape* box = dynamic_cast<const btBoxShape*>(body->getCollisionShape());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(SameVector(box->getHalfExtentsWithMargin(), btVector3(0.1, 0.1, 0.1)));
    // A solid cube of edge 0.2 and mass 1: (0.2^2 + 0.2^2) / 12 about each axis.
    const btScalar inertia = btScalar(0.08 / 12.0);
    EXPECT_TRUE(SameVector(body->getInvInertiaDiagLocal(), btVector3(1, 1, 1) / inertia, 1e-2));
    EXPECT_EQ(body->getWorldTransform().getOrigin(), btVector3(4, 5, 6));
    EXPECT_EQ(body->getWorldTransform().getRotation(), btQuaternion::getIdentity());
    // A central impulse of 5000 gives the mass-5 shot 1000 units per second.
    body->applyCentralImpulse(btVector3(0, 0, 5000));
    EXPECT_TRUE(SameVector(body->getLinearVelocity(), btVector3(0, 0, 1000), 1e-3));
    ReleaseBody(body);
}

TEST(BodyRecipe, AMassOfZeroMakesAStaticBody)
{
    GameObj obj;
    obj.mass = 0;
    TestMesh item = BoxMesh("rock", {-1, -1, -1}, {1, 1, 1});
    Lib3dsMesh* mesh = NewMesh3ds(item);
    btTransform start;
    start.setIdentity();
    btRigidBody* body = BuildBody(&obj, BuildMeshShape(mesh), start, 0, 0, 0, true);
    lib3ds_mesh_free(mesh);
    EXPECT_TRUE(body->isStaticObject());
    EXPECT_EQ(body->getInvMass(), 0);
    ReleaseBody(body);
}

TEST(BodyRecipe, AMeshOfTwelveFacesGivesThirtySixUnsharedVerticesInFaceOrder)
{
    TestMesh item = BoxMesh("box", {-1, -2, -3}, {4, 5, 6});
    Lib3dsMesh* mesh = NewMesh3ds(item);
    btConvexTriangleMeshShape* shape = BuildMeshShape(mesh);
    lib3ds_mesh_free(mesh);
    btTriangleMesh* triangles = static_cast<btTriangleMesh*>(shape->getMeshInterface());
    EXPECT_EQ(triangles->getNumTriangles(), 12);
    ASSERT_EQ(triangles->getIndexedMeshArray().size(), 1);
    EXPECT_EQ(triangles->getIndexedMeshArray()[0].m_numVertices, 36);

    // The vertices are the faces' points in order, as stored in the mesh.
    const unsigned char* vertexBase = nullptr;
    int numVerts = 0, stride = 0, indexStride = 0, numFaces = 0;
    PHY_ScalarType type, indexType;
    const unsigned char* indexBase = nullptr;
    triangles->getLockedReadOnlyVertexIndexBase(&vertexBase, numVerts, type, stride, &indexBase, indexStride,
                                                numFaces, indexType);
    ASSERT_EQ(type, PHY_FLOAT);
    for (int v = 0; v < numVerts; ++v) {
        const float* p = reinterpret_cast<const float*>(vertexBase + v * stride);
        const auto& point = item.points[item.faces[v / 3][v % 3]];
        EXPECT_TRUE(SameVector(btVector3(p[0], p[1], p[2]), btVector3(point[0], point[1], point[2])))
            << "vertex " << v;
    }
    triangles->unLockReadOnlyVertexBase(0);

    btVector3 lo, hi;
    btTransform identity;
    identity.setIdentity();
    shape->getAabb(identity, lo, hi);
    // The bounds carry the library's collision margin.
    EXPECT_TRUE(SameVector(lo, btVector3(-1, -2, -3), 0.2));
    EXPECT_TRUE(SameVector(hi, btVector3(4, 5, 6), 0.2));
    GameObj owner;
    btRigidBody* body = BuildBody(&owner, shape, identity, 1, 1, 0, true);
    ReleaseBody(body);
}

// The face indices come from the file; one past the point list is skipped, not read.
TEST(BodyRecipe, AFaceNamingAPointBeyondTheListIsSkipped)
{
    TestMesh item = BoxMesh("torn", {0, 0, 0}, {1, 1, 1});
    item.faces[4] = {0, 8, 1};
    item.faces[9] = {65535, 1, 2};
    Lib3dsMesh* mesh = NewMesh3ds(item);
    btConvexTriangleMeshShape* shape = BuildMeshShape(mesh);
    lib3ds_mesh_free(mesh);
    EXPECT_EQ(static_cast<btTriangleMesh*>(shape->getMeshInterface())->getNumTriangles(), 10);
    GameObj owner;
    btTransform identity;
    identity.setIdentity();
    ReleaseBody(BuildBody(&owner, shape, identity, 1, 1, 0, true));
}

TEST(BuildBodies, ChildrenAreBuiltBeforeTheirParent)
{
    TempDir dir;
    const std::vector<TestMesh> meshes = {
        BoxMesh("root", {0, 0, 0}, {1, 1, 1}), BoxMesh("A", {2, 0, 0}, {3, 1, 1}),
        BoxMesh("B", {4, 0, 0}, {5, 1, 1}), BoxMesh("C", {6, 0, 0}, {7, 1, 1})};
    RecordingObj obj;
    obj.meshFile.reset(WriteAndLoad(dir, meshes, {{"root", 0, -1}, {"A", 1, 0}, {"B", 2, 1}, {"C", 3, 1}}));
    ASSERT_TRUE(obj.meshFile);
    obj.mainBodyName = "A";
    obj.startPosition = btVector3(10, 20, 30);
    obj.mass = 2;

    ASSERT_NE(obj.Body(), nullptr);
    EXPECT_EQ(obj.built, (std::vector<int32_t>{2, 3, 1, 0}));
    EXPECT_EQ(obj.BodyCount(), 4);
    EXPECT_EQ(obj.Body(), obj.BodyForNode(1));
    EXPECT_EQ(obj.Body(), obj.mainBody);
    EXPECT_EQ(obj.Body(), obj.BodyForNode(1));   // a second call builds nothing more
    EXPECT_EQ(obj.built.size(), 4u);

    // The main body starts at startPosition, every other at the origin, none rotated.
    for (int id = 0; id < 4; ++id) {
        SCOPED_TRACE(id);
        const btTransform& t = obj.BodyForNode(id)->getWorldTransform();
        EXPECT_EQ(t.getOrigin(), id == 1 ? btVector3(10, 20, 30) : btVector3(0, 0, 0));
        EXPECT_EQ(t.getRotation(), btQuaternion::getIdentity());
        EXPECT_EQ(static_cast<CollisionRecord*>(obj.BodyForNode(id)->getUserPointer())->nodeId, id);
        EXPECT_NEAR(obj.BodyForNode(id)->getInvMass(), 0.5, 1e-6);
        ExpectBoxInertia(obj.BodyForNode(id), 2, btVector3(1, 1, 1), btScalar(0.15));
        EXPECT_EQ(obj.BodyForNode(id)->getActivationState(), DISABLE_DEACTIVATION);
    }
    // The hull sits where the mesh's own coordinates put it, moved with its body.
    btVector3 lo, hi;
    obj.BodyForNode(2)->getAabb(lo, hi);
    EXPECT_NEAR(lo.x(), 4, 0.1);
    obj.BodyForNode(1)->getAabb(lo, hi);
    EXPECT_NEAR(lo.x(), 12, 0.1);
    EXPECT_NEAR(lo.y(), 20, 0.1);
}

TEST(BuildBodies, OnlyObjectNodesWithAMeshOfTheirNameAndNotTheDummyGetBodies)
{
    TempDir dir;
    const std::vector<TestMesh> meshes = {
        BoxMesh("$$$DUMMY", {0, 0, 0}, {1, 1, 1}),
        BoxMesh("$$$DUMMYX", {0, 0, 0}, {1, 1, 1}),
        BoxMesh("kid", {0, 0, 0}, {1, 1, 1}),
        BoxMesh("cam", {0, 0, 0}, {1, 1, 1}),
        BoxMesh("under", {0, 0, 0}, {1, 1, 1}),
        BoxMesh("orphan", {0, 0, 0}, {1, 1, 1}),
    };
    const std::vector<TestNode> nodes = {
        {"$$$DUMMY", 0, -1}, {"kid", 1, 0}, {"$$$DUMMYX", 2, -1},
        CameraNode("cam", 3, -1), {"under", 4, 3},
        {"ghost", 5, -1}, {"orphan", 6, 5},
    };
    RecordingObj obj;
    obj.meshFile.reset(WriteAndLoad(dir, meshes, nodes));
    ASSERT_TRUE(obj.meshFile);
    obj.mainBodyName = "kid";
    obj.Body();
    std::vector<int32_t> ids;
    for (const auto& entry : obj.bodies)
        ids.push_back(entry.first);
    // No body: the dummy (exact name only), the camera node, the node without a mesh. Their
    // subtrees are still visited.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 4, 6}));
    EXPECT_EQ(obj.mainBody, obj.BodyForNode(1));
}

TEST(BuildBodies, WithoutANodeOfTheMainNameThereIsNoMainBodyAndNoSecondBuild)
{
    TempDir dir;
    RecordingObj obj;
    obj.meshFile.reset(WriteAndLoad(dir, {BoxMesh("hull", {0, 0, 0}, {1, 1, 1})}, {{"hull", 0, -1}}));
    ASSERT_TRUE(obj.meshFile);
    obj.mainBodyName = "Hull";   // the comparison is case-sensitive
    EXPECT_EQ(obj.Body(), nullptr);
    EXPECT_EQ(obj.Body(), nullptr);
    EXPECT_EQ(obj.BodyCount(), 1);
    EXPECT_EQ(obj.built.size(), 1u);
}

TEST(BuildBodies, ASecondNodeWithTheSameIdKeepsTheFirstEntry)
{
    TempDir dir;
    const std::vector<TestMesh> meshes = {BoxMesh("P", {0, 0, 0}, {1, 1, 1}),
                                             BoxMesh("Q", {0, 0, 0}, {3, 3, 3})};
    // The second node gets no body even when it is the main one: the world, which walks the
    // bodies by node id, could never hold it.
    for (const char* main : {"none", "P", "Q"}) {
        SCOPED_TRACE(main);
        GameObj obj;
        obj.meshFile.reset(WriteAndLoad(dir, meshes, {{"P", 5, -1}, {"Q", 5, -1}}));
        ASSERT_TRUE(obj.meshFile);
        obj.mainBodyName = main;
        PhysicsMgr physics;
        ASSERT_TRUE(physics.Init());
        physics.AddObject(&obj);
        ASSERT_EQ(obj.BodyCount(), 1);
        EXPECT_EQ(physics.World()->getNumCollisionObjects(), 1);
        btVector3 lo, hi;
        obj.BodyForNode(5)->getAabb(lo, hi);
        EXPECT_NEAR(hi.x(), 1, 0.1);   // P's hull, built first
        EXPECT_EQ(obj.Body(), std::string(main) == "P" ? obj.BodyForNode(5) : nullptr);
        physics.RemoveObject(&obj);
    }
}

// The mesh check looks at the meshes of exactly the nodes that get bodies: a point no body can hold
// stops an object only where a body would be built from it.
TEST(BodyMeshProblem, LooksAtTheMeshesOfTheNodesThatGetBodies)
{
    const std::array<float, 3> farCorner{1e30f, 1, 1};
    struct Case {
        const char* name;
        std::vector<TestNode> nodes;   // "wide" is the mesh with a point at 1e30; top-level nodes
                                       // are kept in name order (lib3ds)
        std::vector<int32_t> built;       // the node ids that get bodies, in building order
        bool problem;
    };
    const Case cases[] = {
        {"wide on a body node", {{"hull", 0, -1}, {"wide", 1, 0}}, {1, 0}, true},
        {"wide as the dummy", {{"$$$DUMMY", 0, -1}, {"hull", 1, 0}}, {1}, false},
        {"wide on a camera node", {CameraNode("wide", 0, -1), {"hull", 1, 0}}, {1}, false},
        {"wide on a node whose id an earlier node took", {{"hull", 3, -1}, {"wide", 3, -1}}, {3}, false},
        {"wide on the first node of an id, a child met before the next top-level node",
         {{"hull", 3, -1}, {"wide", 4, 3}, {"keel", 4, -1}}, {4, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<TestMesh> meshes = {BoxMesh("hull", {0, 0, 0}, {1, 1, 1}),
                                                 BoxMesh("keel", {0, 0, 0}, {2, 1, 1}),
                                                 BoxMesh("wide", {0, 0, 0}, farCorner),
                                                 BoxMesh("$$$DUMMY", {0, 0, 0}, farCorner)};
        RecordingObj obj;
        obj.meshFile.reset(WriteAndLoad(dir, meshes, c.nodes));
        ASSERT_TRUE(obj.meshFile);
        EXPECT_EQ(BodyMeshProblem(obj.meshFile.get()).empty(), !c.problem);
        obj.mainBodyName = "hull";
        obj.Body();
        EXPECT_EQ(obj.built, c.built);
    }
}

// A small sphere at `at`, for contact tests.
struct SphereProbe {
    explicit SphereProbe(const btVector3& at) : sphere(btScalar(0.05))
    {
        object.setCollisionShape(&sphere);
        btTransform place;
        place.setIdentity();
        place.setOrigin(at);
        object.setWorldTransform(place);
    }
    btSphereShape sphere;
    btCollisionObject object;
};

// The bodies of the world that a small sphere at `at` touches.
std::vector<const btCollisionObject*> TouchedAt(PhysicsMgr& physics, const btVector3& at)
{
    struct Hits : btCollisionWorld::ContactResultCallback {
        std::vector<const btCollisionObject*> bodies;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override
        {
            bodies.push_back(a->getCollisionObject());
            bodies.push_back(b->getCollisionObject());
            return 0;
        }
    };
    SphereProbe probe(at);
    Hits hits;
    physics.World()->contactTest(&probe.object, hits);
    return hits.bodies;
}

// A contact probe: the smallest distance of a small sphere at `at` to `body`; large when apart.
btScalar ProbeDistance(PhysicsMgr& physics, btRigidBody* body, const btVector3& at)
{
    struct Nearest : btCollisionWorld::ContactResultCallback {
        btScalar distance = 1e9;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override
        {
            distance = std::min(distance, cp.getDistance());
            return 0;
        }
    };
    SphereProbe probe(at);
    Nearest nearest;
    physics.World()->contactPairTest(body, &probe.object, nearest);
    return nearest.distance;
}

TEST(BuildBodies, AnLShapedMeshCollidesAsItsHullWithTheCornerFilled)
{
    // An L in the xy plane, from z = 0 to 1: arms [0,2]x[0,1] and [0,1]x[0,2].
    const float outline[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    TestMesh ell;
    ell.name = "ell";
    for (int layer = 0; layer < 2; ++layer)
        for (const auto& p : outline)
            ell.points.push_back({p[0], p[1], static_cast<float>(layer)});
    for (uint16_t i = 1; i < 5; ++i) {
        ell.faces.push_back({0, i, uint16_t(i + 1)});
        ell.faces.push_back({6, uint16_t(6 + i + 1), uint16_t(6 + i)});
    }
    for (uint16_t i = 0; i < 6; ++i) {
        const uint16_t j = (i + 1) % 6;
        ell.faces.push_back({i, j, uint16_t(6 + j)});
        ell.faces.push_back({i, uint16_t(6 + j), uint16_t(6 + i)});
    }
    TempDir dir;
    GameObj obj;
    obj.meshFile.reset(WriteAndLoad(dir, {ell}, {{"ell", 0, -1}}));
    ASSERT_TRUE(obj.meshFile);
    obj.mainBodyName = "ell";
    ASSERT_NE(obj.Body(), nullptr);

    PhysicsMgr physics;
    ASSERT_TRUE(physics.Init());
    struct Probe {
        const char* where;
        btVector3 at;
        bool touches;
    };
    const Probe probes[] = {
        {"in the first arm", btVector3(1.5, 0.5, 0.5), true},
        {"in the second arm", btVector3(0.5, 1.5, 0.5), true},
        {"in the corner between the arms, inside the hull", btVector3(1.3, 1.3, 0.5), true},
        {"beyond the hull's diagonal edge", btVector3(1.8, 1.8, 0.5), false},
        {"outside the box entirely", btVector3(3, 3, 0.5), false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        const btScalar distance = ProbeDistance(physics, obj.Body(), probe.at);
        if (probe.touches)
            EXPECT_LT(distance, 0);
        else
            EXPECT_GT(distance, 0);
    }
}

// Bodies built from a mesh enter the world and leave it with the object, hull and all.
TEST(BuildBodies, MeshBodiesEnterTheWorldAndNeverSleep)
{
    TempDir dir;
    PhysicsMgr physics;
    ASSERT_TRUE(physics.Init());
    auto obj = std::make_unique<GameObj>();
    obj->meshFile.reset(WriteAndLoad(dir, {BoxMesh("hull", {-5, -5, -5}, {5, 5, 5}),
                                           BoxMesh("fin", {5, -1, -1}, {9, 1, 1})},
                                     {{"hull", 0, -1}, {"fin", 1, 0}}));
    ASSERT_TRUE(obj->meshFile);
    obj->mainBodyName = "hull";
    obj->category = 2;
    physics.AddObject(obj.get());
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 2);
    for (int step = 0; step < 200; ++step)
        physics.Step(1.0 / 60.0);
    EXPECT_EQ(obj->Body()->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_EQ(obj->BodyForNode(1)->getActivationState(), DISABLE_DEACTIVATION);
    obj.reset();
    EXPECT_EQ(physics.World()->getNumCollisionObjects(), 0);
}


// Node ids with gaps: every body the mesh builds enters the world with its object and leaves with it.
TEST(BuildBodies, EveryBodyEntersAndLeavesTheWorldWhateverGapsItsNodeIdsLeave)
{
    const std::vector<std::vector<int>> idSets = {{0, 5}, {3}, {1, 2, 7}};
    for (const std::vector<int>& ids : idSets) {
        SCOPED_TRACE(::testing::PrintToString(ids));
        TempDir dir;
        std::vector<TestMesh> meshes;
        std::vector<TestNode> nodes;
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::string name = "part" + std::to_string(ids[i]);
            const float x = static_cast<float>(10 * i);
            meshes.push_back(BoxMesh(name, {x, 0, 0}, {x + 1, 1, 1}));
            nodes.push_back({name, ids[i], -1});
        }
        PhysicsMgr physics;
        ASSERT_TRUE(physics.Init());
        GameObj obj;
        obj.meshFile.reset(WriteAndLoad(dir, meshes, nodes));
        ASSERT_TRUE(obj.meshFile);
        obj.mainBodyName = nodes.front().name;
        obj.category = 2;

        // A small sphere at the centre of each part touches that part's body in the world.
        const auto centre = [&obj, &ids](size_t i) {
            const btVector3 local(btScalar(10 * i) + btScalar(0.5), btScalar(0.5), btScalar(0.5));
            return obj.BodyForNode(ids[i])->getWorldTransform() * local;
        };
        physics.AddObject(&obj);
        ASSERT_EQ(obj.BodyCount(), static_cast<int>(ids.size()));
        EXPECT_EQ(physics.World()->getNumCollisionObjects(), static_cast<int>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            btRigidBody* body = obj.BodyForNode(ids[i]);
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(physics.InWorld(body));
            const auto hits = TouchedAt(physics, centre(i));
            EXPECT_NE(std::find(hits.begin(), hits.end(), body), hits.end());
        }
        physics.RemoveObject(&obj);
        EXPECT_EQ(physics.World()->getNumCollisionObjects(), 0);
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            EXPECT_FALSE(physics.InWorld(obj.BodyForNode(ids[i])));
            EXPECT_TRUE(TouchedAt(physics, centre(i)).empty());
        }
    }
}

} // namespace
