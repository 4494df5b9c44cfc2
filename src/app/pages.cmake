include_guard(GLOBAL)
# The pages of the "Device Setup" and "In/Out" tabs, bound to the session's setting models.
# Included by whoever builds the window (and by the settings tests when nobody did).
add_library(corvex_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FieldBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InOutPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SectionTabs.cpp)
target_link_libraries(corvex_pages PUBLIC corvex_core Qt6::Widgets)
