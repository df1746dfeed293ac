// The wire records of the domain types: what a command's value looks like to the interface,
// members in the order it expects them. reply() finds these to_json overloads by the value's
// type; the large listings are written as JSON text, never as a Json tree.
#pragma once

#include <string>
#include <vector>

#include "core/content/astro_schemas.h"
#include "core/content/collections.h"
#include "core/content/entry_files.h"
#include "core/git/git.h"
#include "core/images/entry_images.h"
#include "core/images/image_import.h"
#include "core/preview/preview_server.h"
#include "core/safety/history.h"
#include "core/safety/trash.h"
#include "core/search/project_search.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "platform/updater/updater.h"

namespace tessaline {

Json to_json(const MarkdownParts& parts);
Json to_json(const SaveResult& result);
Json to_json(const AstroSchemas& found);
Json to_json(const GitRepoStatus& status);
Json to_json(const GitCommitPushResult& result);
Json to_json(const SaveImageResult& result);
Json to_json(const SaveFrontmatterImageResult& result);
Json to_json(const SavedEntryImage& result);
Json to_json(const PreviewAddress& address);
Json to_json(const HistoryVersion& version);
Json to_json(const TrashEntry& entry);
Json to_json(const UpdateInfo& update);

template <typename T>
Json to_json(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(to_json(item));
  return array;
}

// The content listing: tens of thousands of entries.
std::string content_entries_json(const std::vector<ContentCollection>& collections);

// One record per path, in the order asked: the sidebar's scans read thousands at once.
std::string frontmatter_reads_json(const std::vector<std::string>& paths,
                                   const std::vector<Result<EntryFrontmatter>>& reads);

// Search hits: a broad query answers tens of thousands of them.
std::string search_hits_json(const std::vector<SearchHit>& hits);

}  // namespace tessaline
