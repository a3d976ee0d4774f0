#pragma once
// How the program's memory goes back to the system. A scene's pictures are large blocks that live
// only as long as the scene: they are given their own mappings, so that freeing them returns them at
// once, and after a scene change the free space left between the blocks that stay is handed back
// too (otherwise the allocator keeps every page a scene ever used).
namespace sw::MemoryUse {

// Large blocks in mappings of their own from now on (the application's start calls it).
void KeepLargeBlocksApart();
// Hands the free pages of the heap back to the system (after a scene change).
void ReturnFreePages();

}  // namespace sw::MemoryUse
