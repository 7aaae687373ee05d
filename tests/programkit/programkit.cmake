# The program's scenario tests link the whole platform. While rooms of the
# platform are still missing, those targets are left out instead of breaking
# the build; VST_PLATFORM_COMPLETE says whether every room is there.
set(VST_PLATFORM_COMPLETE ON)
foreach(part tests/harness/*.cpp platform/user/*.cpp platform/gdi/*.cpp platform/commdlg/*.cpp
             vstcntrl/*.cpp platform/display/headless/*.cpp)
  file(GLOB found ${CMAKE_SOURCE_DIR}/${part})
  if(NOT found)
    set(VST_PLATFORM_COMPLETE OFF)
  endif()
endforeach()
# -DVST_PROGRAM_TESTS=ON or OFF decides it by hand.
if(DEFINED VST_PROGRAM_TESTS)
  set(VST_PLATFORM_COMPLETE ${VST_PROGRAM_TESTS})
endif()
