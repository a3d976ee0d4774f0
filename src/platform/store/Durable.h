#pragma once
// Where written files only become durable later: the web build keeps the data folder in memory and
// copies it to the browser's IndexedDB after a change (DurableWeb.cpp). The desktop's files are on
// disk once written (Durable.cpp does nothing).
namespace sw {

// A committed change of the data folder: schedules the copy (several changes in a row make one).
void StorageChanged();

}  // namespace sw
