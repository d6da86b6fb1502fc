#pragma once
/*
  The archive forms of the collision and portal records (the level's own
  save reads its trees again from their files and does not use them). Each
  record is one nested archive:
  - bspHeader_s: u32 loaded flag (1 or 0), u32 node counter, the trees;
  - bspTree_s: u32 group, the nodes;
  - bspNode_s: 4 colour bytes, the plane, u32 id, index and group, then the
    i32 indices of the parent, front and back child within the tree (-1:
    none);
  - bspPortalHeader_s: u32 loaded flag, the portal groups;
  - bspPortalGroup_s: u32 group, the portals;
  - bspPortal_t: u16 destination, u32 index, the tree, the plane.
  Reading replaces a nested array only when it holds at least one chunk. A
  node's links are looked up in the tree of the game level's collision set
  numbered by the node's group; readers answer false when a record is cut
  short or a link names no node there (outside data is refused, not
  asserted on).

  Threads: game thread.
*/
#include "game/level/zoxMorvaneLevelBSP.h"

class zoxArchive;

zoxArchive& operator<<=(zoxArchive& archive, bspNode_s& node);
bool operator>>=(bspNode_s& node, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, bspTree_s& tree);
bool operator>>=(bspTree_s& tree, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, bspHeader_s& header);
bool operator>>=(bspHeader_s& header, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, bspPortal_t& portal);
bool operator>>=(bspPortal_t& portal, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, bspPortalGroup_s& group);
bool operator>>=(bspPortalGroup_s& group, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, bspPortalHeader_s& header);
bool operator>>=(bspPortalHeader_s& header, zoxArchive& archive);
