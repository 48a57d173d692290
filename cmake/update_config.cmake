# The updater's release constants. The release process sets them; a developer
# build trusts no signing key (32 zero bytes are a small-order point), names a
# reserved host and asks no server.
set(VELMORA_UPDATE_KEY_ID "dv" CACHE STRING "Id of the key that signs release tokens")
set(VELMORA_UPDATE_KEY "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "Ed25519 public key of the release tokens, 64 hexadecimal digits")
set(VELMORA_UPDATE_HOST "velmora.example" CACHE STRING "The product website's host")
set(VELMORA_UPDATE_BASES "" CACHE STRING "Update server base addresses, separated by spaces")
set(VELMORA_PRODUCT_ID "example.velmora.app" CACHE STRING "The installed copy's reverse-DNS id")
execute_process(COMMAND uname -m OUTPUT_VARIABLE VELMORA_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT VELMORA_ARCH)
  set(VELMORA_ARCH "x86_64")
endif()
# Only the files that read them are rebuilt when they change.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/update/config.cpp PROPERTIES COMPILE_DEFINITIONS
  "VELMORA_UPDATE_KEY_ID=\"${VELMORA_UPDATE_KEY_ID}\";VELMORA_UPDATE_KEY=\"${VELMORA_UPDATE_KEY}\";VELMORA_UPDATE_HOST=\"${VELMORA_UPDATE_HOST}\";VELMORA_UPDATE_BASES=\"${VELMORA_UPDATE_BASES}\";VELMORA_ARCH=\"${VELMORA_ARCH}\"")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/update/install.cpp PROPERTIES COMPILE_DEFINITIONS
  "VELMORA_PRODUCT_ID=\"${VELMORA_PRODUCT_ID}\"")
