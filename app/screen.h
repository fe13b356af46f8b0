#pragma once
// The screens of the program. Each screen is a function without arguments
// that hands back the next one; the main loop runs them one after another.

enum class Screen {
  rescueOffer,
  startSection,
  firstRunSetup,
  welcomeScreen,
  mainMenu,
  stockReportSection,
  enterDeleteSection,
  updateSection,
  restockingSection,
  aboutPages,
  runEnded,  // the run is over (quit, failure, break or interruption): the loop stops
};
