// The display list: the per-frame render queue that every drawable fills. The one list is
// built with the game object; it holds nothing yet.
#pragma once

union CDisplayListPrim;
struct CDisplayListPrim_BoxSolid3D;
struct CDisplayListPrim_Cylinder;
struct CDisplayListPrim_SimpleMesh;
class CMatrix;
class CVector;

class CDisplayList {
  public:
    CDisplayList();
    // Adds a copy of the primitive to the frame's list.
    void addPrim(const CDisplayListPrim& prim);
    void addPrim3D(const CDisplayListPrim_BoxSolid3D& prim);
    void addPrim3D(const CDisplayListPrim_Cylinder& prim);
    void addPrim3D(const CDisplayListPrim_SimpleMesh& prim);
    // The instance stack: later primitives are drawn at this pose until it is popped.
    void instance(const CVector& position, const CMatrix& orientation);
    void instanceRestore();
};
