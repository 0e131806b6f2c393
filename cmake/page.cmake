# The browser page, in a WASI build: web/'s npm lockfile installed into the
# build folder (fflate, inlined into the page; playwright-core, for its
# tests), then web/build-page.mjs inlines the module and the code.
find_program(SCRIVLET_NODE node REQUIRED)
find_program(SCRIVLET_NPM npm REQUIRED)
set(npm_folder ${PROJECT_BINARY_DIR}/npm)
configure_file(web/package.json ${npm_folder}/package.json COPYONLY)
configure_file(web/package-lock.json ${npm_folder}/package-lock.json COPYONLY)
add_custom_command(OUTPUT ${npm_folder}/node_modules/.package-lock.json
  COMMAND ${SCRIVLET_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${npm_folder}
  DEPENDS ${npm_folder}/package-lock.json
  COMMENT "npm ci of web/package-lock.json")
set(page_sources web/page.html web/page.css web/page.js web/worker.js web/build-page.mjs)
add_custom_command(OUTPUT scrivlet.html
  COMMAND ${SCRIVLET_NODE} ${PROJECT_SOURCE_DIR}/web/build-page.mjs $<TARGET_FILE:scrivlet-page>
          ${npm_folder}/node_modules ${PROJECT_VERSION} scrivlet.html
  DEPENDS scrivlet-page ${page_sources} ${npm_folder}/node_modules/.package-lock.json
  COMMENT "the page, scrivlet.html")
add_custom_target(page ALL DEPENDS scrivlet.html)
